// setupkit: packs product folders into setup programs and lists, tests and
// extracts the archives inside them.
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

namespace {

// Goes to stdout when asked for and to stderr after a mistake, so a script that reads stdout does
// not take it for results. Options are listed here and again in the commands' own usage texts; a
// change to one needs the other.
const char kHelp[] =
    "usage: setupkit COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  pack PRODUCT_DIR -o OUT [--stub STUB.exe | --archive-only] [--level 0..5]\n"
    "                    [--no-uninstaller | --uninstaller FILE] [--company NAME] [--icon FILE]\n"
    "                    [--no-solid] [--quiet]\n"
    "                    [--winget DIR [--url URL] ...]\n"
    "                    pack a product folder into a setup program (or an archive);\n"
    "                    --winget: the Windows package manager's manifests for it too\n"
    "  pack PRODUCT_DIR --plan\n"
    "                    print what the setup would offer and install; write nothing\n"
    "  winget DIR SETUP.exe\n"
    "                    the manifests in DIR take SETUP.exe's SHA-256 (after signing it)\n"
    "  list FILE         list the entries of an archive or of a setup program\n"
    "  test FILE         unpack every entry and check its CRC-32\n"
    "  extract FILE [-C DIR] [--overwrite] [--quiet]\n"
    "                    extract the entries under DIR (default: the current folder)\n"
    "\n"
    "FILE may be a plain archive or a setup executable that carries one.\n"
    "\n"
    "Exit status:\n"
    "  0  success: every entry listed, passed its test, or was extracted\n"
    "  1  at least one entry failed (checksum error, unsupported method,\n"
    "     refused name, cannot write), or packing failed\n"
    "  2  usage error\n"
    "  3  the file cannot be read or holds no usable archive (none found,\n"
    "     cut short, a damaged header)\n";

// A word of the command line and the function behind it. run receives the arguments after that
// word, and what it returns becomes the exit status of the process.
struct Command {
    const char* name;
    int (*run)(int, char**);
};

// Names are compared whole, so the order of the rows does not matter. A new command needs a row
// here and its lines in kHelp.
constexpr Command kCommands[] = {
    {"pack", RunPack}, {"list", RunList}, {"test", RunTest}, {"extract", RunExtract}, {"winget", RunWinget},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs(kHelp, stderr);
        return EXIT_USAGE;
    }
    if (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help") || !strcmp(argv[1], "help")) {
        fputs(kHelp, stdout);
        return EXIT_SUCCESS_ALL;
    }
    // The program's and the command's names are cut off: for "setupkit list a.exe", RunList gets
    // argc 1 with "a.exe" as argv[0], the form TakeSingleFile expects.
    for (const Command& command : kCommands)
        if (!strcmp(argv[1], command.name)) return command.run(argc - 2, argv + 2);
    fprintf(stderr, "setupkit: unknown command '%s'\n\n%s", argv[1], kHelp);
    return EXIT_USAGE;
}
