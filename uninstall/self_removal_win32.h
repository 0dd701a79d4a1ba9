// A running program cannot delete its own file, so the uninstaller leaves
// that to a copy of itself:
//
// 1. The uninstaller creates a folder with a random name for the copy:
//    below the system's temporary folder when elevated, open to the system
//    and administrators only, else below the user's own temporary folder
//    (a name that exists is never taken). It writes the copy, the bytes of
//    its own file read through the handle it has held since it started
//    (uninstaller_win32.cpp: shared for reading only, so no other file can
//    have taken its name), there into a
//    file created anew (CREATE_NEW), then holds it through a handle that
//    shares neither writing nor deleting, marked delete-on-close and
//    inheritable, and reads the copy's bytes back through it. Windows
//    starts no program from a file that is open for writing, so the handle
//    that writes is not the one that is held; reading back through the
//    held one shows that nothing changed the file in between. It starts the
//    copy with "/X <handle of this process> <held handle> <product folder
//    handle> <own file's handle> <own path>" and those handles inherited, in
//    the copy's folder; then it ends.
// 2. The copy acts only when the held handle is open on its own file and
//    that lies in a folder of the form step 1 makes, where step 1 makes it.
//    It waits for the uninstaller's process to end and deletes its file,
//    opened by its name relative to the product folder's handle, only when
//    that is the file behind the inherited handle the uninstaller opened at
//    its start (the file the copy's bytes came from); it removes the folder
//    through that folder's handle when it is now empty.
// 3. The copy leaves its own folder: it moves its file, through the held
//    handle (only when that is open on the copy's own file), into the
//    temporary folder above under the folder's name and ".tmp", and
//    removes the folder, empty now. It ends; its inherited handle is the
//    last one open on its file, so the system deletes the copy as the
//    process goes. Nothing is left to the next restart unless something
//    could not be done so: then the copy asks for that file's or folder's
//    deletion at the next restart (MoveFileEx with
//    MOVEFILE_DELAY_UNTIL_REBOOT, which needs the rights to do so). A request
//    made up front would stay behind after a clean uninstall, leaving the
//    system marked as waiting for a restart for files long gone.
#pragma once
#include <windows.h>

// Step 1, the copy made of the bytes read through own, the uninstaller's
// handle on its own file; false when no copy could be started (the
// uninstaller's file stays).
// productFolder: the uninstaller's handle on its folder (removal_win32.h).
bool StartSelfRemoval(const char* ownPath, HANDLE own, HANDLE productFolder);

// Steps 2 and 3, for the arguments behind "/X". Returns the exit code.
int FinishSelfRemoval(const char* arguments);
