// A running program cannot delete its own file, so the uninstaller leaves
// that to a copy of itself:
//
// 1. The uninstaller creates a folder with a random name for the copy:
//    below the system's temporary folder when elevated, open to the system
//    and administrators only, else below the user's own temporary folder
//    (a name that exists is never taken). It writes the copy there into a
//    file created anew (CREATE_NEW), then holds it through a handle that
//    shares neither writing nor deleting, marked delete-on-close and
//    inheritable, and reads the copy's bytes back through it. Windows
//    starts no program from a file that is open for writing, so the handle
//    that writes is not the one that is held; reading back through the
//    held one shows that nothing changed the file in between. It starts the
//    copy with "/X <handle of this process> <own path>" and those handles
//    inherited, in the copy's folder; then it ends.
// 2. The copy waits for the uninstaller's process to end, deletes its file
//    (only when it has the copy's own bytes: /X never deletes anything else)
//    and removes the folder when that is now empty.
// 3. The copy ends. Its inherited handle is the last one open on its file,
//    so the system deletes the copy as the process goes. Where the system
//    refuses (a file still mapped as a program image at that moment), the
//    copy has already asked for its deletion and its folder's at the next
//    restart with MoveFileEx (MOVEFILE_DELAY_UNTIL_REBOOT), which needs the
//    rights to do so; without them the copy or its empty folder may remain
//    in the temporary folder.
#pragma once

// Step 1; 0 when no copy could be started (the uninstaller's file stays).
int StartSelfRemoval(const char* ownPath);

// Steps 2 and 3, for the arguments behind "/X". Returns the exit code.
int FinishSelfRemoval(const char* arguments);
