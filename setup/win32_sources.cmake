# The Win32 setup program: setup-x64.exe (x86_64) or setup-x86.exe (i686).
# setupwin holds everything but the entry point, so that the Wine tests link
# the very code the stub runs; setup_resources is the resource script
# (dialog, icon, per-target manifest), linked into the stub and the tests.
set(SETUP_WIN32_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/answering_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_state_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/closer_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/destination_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_scale_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/edition_combo_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entry_files_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/folder_browser_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/install_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/language_list_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/language_setup_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/messages_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paths_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prescan_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/process_start_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/seh_guard_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_library_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shortcuts_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uninstall_data_win32.cpp
)

# Small code: the stub must stay far below the 250,000 bytes within which
# the engine looks for the appended archive, and within the build's 64 KiB.
# -Oz (smallest, a little slower than -Os) for everything but the engine:
# the dialog and the install run's bookkeeping are nowhere hot.
set(SETUP_SIZE_FLAGS -Oz -ffunction-sections -fdata-sections -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables)

add_library(setupwin STATIC ${SETUP_WIN32_SOURCES})
target_include_directories(setupwin PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(setupwin PRIVATE ${SETUP_SIZE_FLAGS})
# On x86_64 the system finds the fault guard's handler by walking the frames
# from a fault to the guard through their unwind data: the code that runs
# inside guards (shell links and shell folders) keeps its unwind tables.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set_source_files_properties(
        ${CMAKE_CURRENT_LIST_DIR}/seh_guard_win32.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shortcuts_win32.cpp
        ${CMAKE_CURRENT_LIST_DIR}/paths_win32.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shell_library_win32.cpp
        PROPERTIES COMPILE_OPTIONS -fasynchronous-unwind-tables)
endif()
# shell32 is no import: it is loaded on first use, from the system folder
# (setup/shell_library_win32.h), after the program has restricted where
# libraries come from.
target_link_libraries(setupwin PUBLIC setupcore engine comctl32 ole32 uuid advapi32
    user32 gdi32 kernel32)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(SETUP_MANIFEST_ARCH amd64)
    set(SETUP_STUB_NAME setup-x64)
else()
    set(SETUP_MANIFEST_ARCH x86)
    set(SETUP_STUB_NAME setup-x86)
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/setup.manifest.in
               ${CMAKE_CURRENT_BINARY_DIR}/manifest/setup.manifest @ONLY)

add_library(setup_resources OBJECT ${PROJECT_SOURCE_DIR}/resources/setup.rc)
# windres looks up the files a script names (icon, manifest) in its include
# folders too.
target_include_directories(setup_resources PRIVATE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/resources ${CMAKE_CURRENT_BINARY_DIR}/manifest)
set_property(SOURCE ${PROJECT_SOURCE_DIR}/resources/setup.rc APPEND PROPERTY OBJECT_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/setup.ico ${PROJECT_SOURCE_DIR}/resources/resource_ids.h
    ${CMAKE_CURRENT_BINARY_DIR}/manifest/setup.manifest)

# The programs' own entry (startup_win32.cpp) in place of the C runtime's
# start-up objects; a link map beside each program shows what it carries.
set(SMALL_PROGRAM_ENTRY ${CMAKE_CURRENT_LIST_DIR}/startup_win32.cpp)
function(link_small_program target)
    target_link_options(${target} PRIVATE -s -nostartfiles -Wl,--gc-sections
        -Wl,-Map=$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map)
endfunction()

add_executable(setup_stub WIN32 ${CMAKE_CURRENT_LIST_DIR}/winmain_win32.cpp ${SMALL_PROGRAM_ENTRY})
set_target_properties(setup_stub PROPERTIES OUTPUT_NAME ${SETUP_STUB_NAME})
target_compile_options(setup_stub PRIVATE ${SETUP_SIZE_FLAGS})
target_link_libraries(setup_stub PRIVATE setup_resources setupwin)
link_small_program(setup_stub)
set(SETUPKIT_STUB_CHECKER "" CACHE FILEPATH "The native check_stub program that checks the built stub")
add_custom_command(TARGET setup_stub POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSTUB=$<TARGET_FILE:setup_stub> -DCHECKER=${SETUPKIT_STUB_CHECKER}
            -P ${CMAKE_CURRENT_LIST_DIR}/check_stub.cmake
    VERBATIM)
# Each stub (x86_64 and i686) takes at most 64 KiB.
add_custom_command(TARGET setup_stub POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSTUB=$<TARGET_FILE:setup_stub> -DLIMIT=65536
            -P ${PROJECT_SOURCE_DIR}/cmake/check_stub_size.cmake
    VERBATIM)
