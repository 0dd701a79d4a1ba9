// A running program cannot delete its own file, so the uninstaller leaves
// that to a copy of itself:
//
// 1. The uninstaller copies itself into the temporary folder, opens the copy
//    with FILE_FLAG_DELETE_ON_CLOSE through an inheritable handle, and starts
//    it with "/X <handle of this process> <own path>" and that handle
//    inherited; then it ends. Its current folder is the temporary one.
// 2. The copy waits for the uninstaller's process to end, deletes its file
//    (only when it has the copy's own bytes: /X never deletes anything else)
//    and removes the folder when that is now empty.
// 3. The copy ends. Its inherited handle is the last one open on its file,
//    so the system deletes the copy as the process goes. Where the system
//    refuses (a file still mapped as a program image at that moment), the
//    copy has already asked for its deletion at the next restart with
//    MoveFileEx (MOVEFILE_DELAY_UNTIL_REBOOT), which needs the rights to do
//    so; without them a copy may remain in the temporary folder.
#pragma once

// Step 1; 0 when no copy could be started (the uninstaller's file stays).
int StartSelfRemoval(const char* ownPath);

// Steps 2 and 3, for the arguments behind "/X". Returns the exit code.
int FinishSelfRemoval(const char* arguments);
