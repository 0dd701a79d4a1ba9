# Platform-neutral sources of the setup application (no windows.h here).
set(SETUP_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/folders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/string_tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/language.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prescan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/name_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/install_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/versions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/destination.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shortcut_paths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uninstall_data.cpp
)
