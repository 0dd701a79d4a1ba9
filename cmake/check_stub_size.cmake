cmake_minimum_required(VERSION 3.20)
# Post-build check of a setup stub's size: the build fails when the stub is
# larger than LIMIT bytes, and says by how much.
# Usage: cmake -DSTUB=<path> -DLIMIT=<bytes> -P check_stub_size.cmake
file(SIZE "${STUB}" size)
get_filename_component(name "${STUB}" NAME)
if(size GREATER LIMIT)
    math(EXPR over "${size} - ${LIMIT}")
    message(FATAL_ERROR "${name} is ${size} bytes: ${over} bytes over its limit of ${LIMIT}")
endif()
