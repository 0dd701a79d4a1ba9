cmake_minimum_required(VERSION 3.20)
# Post-build check of a setup stub: prints its size and fails the build when
# an archive appended to it would not be found behind it. The check itself is
# the packer's (the engine's marker search over the stub), run by the native
# program check_stub (CHECKER). The Windows trees are cross builds that cannot
# build or run it themselves: the Makefile builds it in the native tree first
# and names it; a tree configured without it says that the check was skipped.
# Usage: cmake -DSTUB=<path> [-DCHECKER=<native check_stub>] -P check_stub.cmake
get_filename_component(name "${STUB}" NAME)
if(NOT CHECKER OR NOT EXISTS "${CHECKER}")
    file(SIZE "${STUB}" size)
    message(STATUS "${name}: ${size} bytes; not checked for archive markers: no native check_stub "
                   "(build it in the native tree and configure with -DSETUPKIT_STUB_CHECKER=<its path>)")
    return()
endif()
execute_process(COMMAND "${CHECKER}" "${STUB}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${name} cannot carry an archive")
endif()
