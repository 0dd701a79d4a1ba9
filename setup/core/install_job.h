// The install run's working record: one per run, zero-filled, from OK to
// the run's end.
#pragma once
#include <cstdint>

#include "setup/core/install_outcome.h"
#include "setup/core/install_plan.h"

struct InstallJob {
    InstallChoices choices;           // what the user chose
    char mainProgram[PATH_CAPACITY];  // full path once met (TakeMainProgram); empty until then
    uint32_t nextTemporary;           // counter behind the run's temporary and backup names
    InstallOutcome outcome;           // what ended the run on the setup's side; zero while going on
    // An old file still in use when the run was done goes at the next
    // restart: the run is finished then.
    bool restartNeeded;
};
