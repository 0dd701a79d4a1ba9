// The log an administrator asks for with /LOG=FILE: what a run read, chose
// and did, a line each, in UTF-8, each line stamped with the local time.
// Without a log every call does nothing. The texts given are the
// programs' own (the ANSI code page); the log holds nothing secret.
#pragma once
#include <cstdint>

// Opens the log at path, created anew or emptied, never through a link at
// its name: a link there (which a user could point at a system file) is
// refused, as is a folder. False when it cannot be opened.
bool OpenLog(const char* path);
// One line: text, then CR LF.
void LogLine(const char* text);
// One line made by wsprintfA from format and its arguments (at most 1024
// characters; longer ones are cut).
void LogFormat(const char* format, ...);
// The log's last line, "Exit code N", as a deployment tool sees the code;
// returns the code.
int LogExitCode(int code);
// The system's text for an error code in a line: "prefix: text (code)".
void LogSystemError(const char* prefix, uint32_t code);
