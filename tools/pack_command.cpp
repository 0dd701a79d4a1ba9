// Placeholder until the packer lands.
#include <cstdio>

#include "tools/commands.h"

int RunPack(int, char**) {
    fputs("setupkit pack: not available in this build\n", stderr);
    return EXIT_USAGE;
}
