# The two shapes of test program that show windows, included by the test
# folders that build them: a GoogleTest program over the offscreen platform
# and a probe program that a script drives on a real X server (Xvfb).
include_guard(GLOBAL)

# A test program (as qn_add_test_program) of the sources given, with the leak
# suppressions of the platform tests and the pinned fonts' configuration as
# QN_TEST_FONTS_CONF.
function(qn_add_window_test_program name)
    qn_add_test_program(${name} ${ARGN} ${CMAKE_SOURCE_DIR}/tests/platform/os/lsan_suppressions.cpp)
    target_compile_definitions(${name} PRIVATE QN_TEST_FONTS_CONF="${CMAKE_SOURCE_DIR}/tests/data/fonts.conf")
endfunction()

# The test NAME: the probe PROGRAM built from SOURCES with the leak
# suppressions, linked to qn and LIBRARIES (with PINNED_FONTS, told the pinned
# fonts' configuration as QN_TEST_FONTS_CONF), run by SCRIPT of this folder
# with the program's path and ARGS. The script exits 77 (skipped) when the X
# tools or the server are missing; the test fails after TIMEOUT seconds.
function(qn_add_xvfb_probe name)
    cmake_parse_arguments(PARSE_ARGV 1 probe "PINNED_FONTS" "PROGRAM;SCRIPT;TIMEOUT" "SOURCES;LIBRARIES;ARGS")
    if(probe_UNPARSED_ARGUMENTS OR NOT probe_PROGRAM OR NOT probe_SCRIPT OR NOT probe_TIMEOUT OR NOT probe_SOURCES)
        message(FATAL_ERROR "qn_add_xvfb_probe(${name}): PROGRAM, SOURCES, SCRIPT and TIMEOUT are needed")
    endif()
    add_executable(${probe_PROGRAM} ${probe_SOURCES} ${CMAKE_SOURCE_DIR}/tests/platform/os/lsan_suppressions.cpp)
    target_link_libraries(${probe_PROGRAM} PRIVATE qn ${probe_LIBRARIES})
    if(probe_PINNED_FONTS)
        target_compile_definitions(${probe_PROGRAM} PRIVATE QN_TEST_FONTS_CONF="${CMAKE_SOURCE_DIR}/tests/data/fonts.conf")
    endif()
    qn_add_test(${name}
                COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${probe_SCRIPT} $<TARGET_FILE:${probe_PROGRAM}> ${probe_ARGS})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${probe_TIMEOUT})
endfunction()
