/*
 * Holds the program-wide state pointers and empties a state record in place.
 */
#include "setup/core/state.h"

#include <cstring>

SetupState* g_state = nullptr;
const char* DefaultCaption = nullptr;

void ResetSetupState(SetupState* state) {
    // Closes nothing: an open archive must be closed before.
    memset(state, 0, sizeof(*state));
    DefaultCaption = state->caption;
}
