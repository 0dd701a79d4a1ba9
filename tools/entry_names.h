// Turning stored entry names into something safe to show and to create.
#pragma once
#include <string>

// Result of checking a stored name before it becomes a path under the
// extraction folder.
enum NameCheck {
    NAME_OK = 0,
    NAME_EMPTY,          // nothing left once "." parts are dropped
    NAME_ABSOLUTE,       // starts with a separator, or is a drive or UNC path
    NAME_PARENT,         // has a ".." part (or a part of dots and blanks only)
    NAME_BAD_CHARACTER,  // control character, ':' or a character Windows forbids
};

// Checks a stored name (backslash-separated) and gives the relative path to
// create: "." parts dropped, separators as the host wants them, and on POSIX
// the Windows-1252 bytes recoded as UTF-8.
NameCheck MakeRelativeOutputPath(const std::string& storedName, std::string* out);
const char* NameCheckText(NameCheck check);
// The name as it should be printed on this host (UTF-8 on POSIX, with control
// characters shown as '?').
std::string DisplayName(const std::string& storedName);
