// What a run starts with where nobody has chosen yet: the previous
// installation's choices or the defaults, changed by the command line
// (setup/core/command_line.h). The dialog shows them; an unattended run
// takes them as they are.
#pragma once
#include <cstdint>

#include "setup/core/command_line.h"
#include "setup/core/packed_codes.h"

// Which of the offered languages (codes, count of them) /LANG= ticks:
// chosen[i] becomes true for each code it names and false for the others
// (every one for ALL). Without /LANG= chosen stays as it is. False when it
// names a code that is not offered; offending (5 bytes) then names it.
bool ApplyLanguageChoice(const SetupCommandLine* line, const LanguageCode* codes, uint32_t count, bool* chosen,
                         char* offending);

// The edition box's item a run starts with: /EDITION='s, else the one for
// this system (DefaultEditionIndex).
int PresetEditionIndex(const SetupCommandLine* line, bool isNtPlatform);

// The shortcuts a run starts with (ShortcutChoice bits): /SHORTCUTS='s, else
// for a new installation the Start menu, the desktop and Quick Launch, none
// over an earlier one. Quick Launch only where quickLaunchAllowed (its
// folder exists, and the run is no silent one, which needs no user's
// profile).
uint8_t PresetShortcuts(const SetupCommandLine* line, bool earlierInstallation, bool quickLaunchAllowed);
