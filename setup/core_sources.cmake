# Platform-neutral sources of the setup application (no windows.h here).
set(SETUP_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/placeholder.cpp
)
