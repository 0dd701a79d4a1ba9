// check_stub STUB: the build's check of a freshly linked setup stub. Prints
// its size and fails when an archive appended to it would not be found
// behind it: the packer's own stub check, over the engine's marker search.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "packer/container_writer.h"
#include "packer/stub_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_stub STUB\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> stub((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || stub.empty()) {
        std::fprintf(stderr, "%s: cannot read the stub\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[1], stub.size());
    int64_t foundAt = -1;
    const StubProblem problem = CheckStub(stub, ArchiveHead(true, 0), &foundAt);
    if (problem == STUB_FITS) return 0;
    std::fprintf(stderr, "%s\n", StubProblemText(problem, argv[1], stub.size(), foundAt).c_str());
    return 1;
}
