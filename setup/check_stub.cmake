cmake_minimum_required(VERSION 3.20)
# Post-build check of a setup stub: prints its size and fails the build when
# the stub could not carry an archive. The engine looks for the archive only
# within the first 250,006 bytes, and takes the marker bytes
# "Rar!" 1A 07 00 with a main-header type 0x73 nine bytes on as the archive:
# such a sequence inside the stub itself would be found before the payload.
# Usage: cmake -DSTUB=<path> -P check_stub.cmake
file(SIZE "${STUB}" size)
get_filename_component(name "${STUB}" NAME)
message(STATUS "${name}: ${size} bytes")
if(size GREATER_EQUAL 250000)
    message(FATAL_ERROR "${name} is ${size} bytes: the appended archive would not be found")
endif()
file(READ "${STUB}" hex HEX)
set(offset 0)
while(TRUE)
    string(SUBSTRING "${hex}" ${offset} -1 rest)
    string(FIND "${rest}" "526172211a0700" found)
    if(found EQUAL -1)
        break()
    endif()
    math(EXPR position "${offset} + ${found}")
    math(EXPR odd "${position} % 2")
    if(odd EQUAL 0)
        math(EXPR typeAt "${position} + 18")
        string(SUBSTRING "${hex}" ${typeAt} 2 type)
        if(type STREQUAL "73")
            math(EXPR byte "${position} / 2")
            message(FATAL_ERROR "${name} holds an archive marker at byte ${byte}")
        endif()
    endif()
    math(EXPR offset "${position} + 1")
endwhile()
