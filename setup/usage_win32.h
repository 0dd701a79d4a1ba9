// The setup's command line explained, in a message box (/?, and a command
// line it cannot take). In English: its readers are the administrators who
// write such command lines, as they read the log.
#pragma once

// The usage, under "Not understood: word" when a word is given.
void ShowUsage(const char* offending);
