// The install run behind OK, on the real file system and registry: it works
// from an InstallJob and reports to whoever started it through an
// InstallListener, never to a window.
//
//  1. CheckInstallJob: an archive that is not the one the setup's seal
//     names ends the run (setup/archive_seal_win32.h); a group name that would lead outside its folders, a
//     destination that does not fit, is no absolute path, or lies in or
//     behind a junction or symbolic link is refused; when the uninstall
//     entry names a newer version of the product than this setup's, the
//     listener is asked whether to replace it with the older one, and No
//     ends the run as INSTALL_CANCELLED (unattended: the run replaces it
//     only with allowDowngrade, else ends as INSTALL_NEWER_INSTALLED).
//  2. RunInstallJob, then: what a killed run left in the destination is
//     removed, the data of the UnInst.exe an earlier version of the product
//     left there is read (what that version installed), the entries to
//     install are counted, and when they do not fit in the free space of
//     the destination's volume the run ends with INSTALL_NO_ROOM;
//  3. running copies of the product are asked to close; while one stays,
//     the listener is asked whether to try again or cancel (unattended:
//     the run ends as INSTALL_COPIES_RUNNING);
//  4. the files are written and put in place all together or not at all
//     (entry_files_win32.h), together with the removal of the earlier
//     version's files that this run does not write, a destination folder
//     the run made is removed again after a failure, and only after a
//     success are the installation recorded and the shortcuts made
//     (install_records_win32.h); an old file that cannot go yet, a program
//     still running from it, goes at the next restart (job->restartNeeded).
// Nothing is written before step 4, and a run that fails or is cancelled
// leaves the destination as it was. What the run does stands in the log
// (setup/win32/log_win32.h), when there is one.
#pragma once
#include <cstdint>

#include "setup/core/install_job.h"

// What the run tells and asks whoever runs it. The dialog shows and asks
// (install_dialog_win32.h); every member is called on the thread that runs
// the step.
struct InstallListener {
    // An entry is being written to path (its target's full path).
    void (*writing)(void* context, const char* path);
    // permille (thousandths) of the bytes to write are written; called as it
    // grows by a step, and once at the end with 1000.
    void (*progress)(void* context, uint32_t permille);
    // A newer version, installed, is recorded than this setup's: true to
    // replace it with this one.
    bool (*replaceNewer)(void* context, const char* installed);
    // Running copies of the product stayed open: true to ask them again,
    // false to cancel the run. Neither question is put to an unattended
    // run's listener.
    bool (*retryRunningCopies)(void* context);
    void* context;
};

// Step 1, before anything is touched. INSTALL_NO_FAILURE, or why the run
// goes no further.
[[nodiscard]] InstallOutcome CheckInstallJob(InstallJob* job, const InstallListener* listener);
// Steps 2 to 4 for a checked job, on the calling thread. No failure
// (RunFailed) when the product is installed.
[[nodiscard]] InstallOutcome RunInstallJob(InstallJob* job, const InstallListener* listener);
// How the run ended, in the log: installed, or the failure's text.
void LogInstallOutcome(const InstallOutcome& outcome, bool restartNeeded);
