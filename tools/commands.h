// The setupkit subcommands. Each takes the arguments after its own name and
// returns the process exit status. Each reads its own arguments (list and
// test exactly one file, extract and pack their own options with their own
// messages): what they share is -h/--help and the exit statuses below.
#pragma once

int RunList(int argc, char** argv);
int RunTest(int argc, char** argv);
int RunExtract(int argc, char** argv);
int RunPack(int argc, char** argv);
int RunWinget(int argc, char** argv);

// Exit statuses shared by every subcommand.
constexpr int EXIT_SUCCESS_ALL = 0;
constexpr int EXIT_ENTRY_FAILED = 1;  // an entry failed its test, or could not be written
constexpr int EXIT_USAGE = 2;         // bad command line
constexpr int EXIT_BAD_INPUT = 3;     // the file could not be read or holds no archive
