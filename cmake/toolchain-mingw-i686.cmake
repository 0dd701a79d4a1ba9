# Cross build for Windows i686 with Debian's mingw-w64. This machine's kernel
# runs no 32-bit programs: the tree is built and size-checked, not run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
