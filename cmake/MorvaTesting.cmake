# Test registration. Every test executable is registered once per build with
# add_test (no discovery run at build time, which would need Wine while
# building); the name carries the build flavour so that one CTest run over all
# build trees tells them apart.

if(MORVA_BUILD_TESTS)
    enable_testing()
    if(MORVA_WINDOWS)
        set(_gtest_dir "${MORVA_TRIPLET_DIR}")
        foreach(_lib gtest gtest_main gmock)
            add_library(morva_${_lib} STATIC IMPORTED GLOBAL)
            set_target_properties(morva_${_lib} PROPERTIES
                IMPORTED_LOCATION "${_gtest_dir}/lib/lib${_lib}.a"
                INTERFACE_INCLUDE_DIRECTORIES "${_gtest_dir}/include")
        endforeach()
        set(MORVA_GTEST_LIBS morva_gtest_main morva_gtest morva_gmock)
    else()
        find_package(GTest REQUIRED)
        set(MORVA_GTEST_LIBS GTest::gtest_main GTest::gtest GTest::gmock)
    endif()
endif()

# The thread sanitizer tree builds and runs only the tests that run several
# threads (marked THREADED): the target morva_tsan_checks builds them, and
# every test there reads the suppressions file.
if(MORVA_TSAN)
    add_custom_target(morva_tsan_checks)
    set(MORVA_TSAN_OPTIONS "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp second_deadlock_stack=1")
endif()

# True (in out_var) when a test is registered in this build: every test,
# except in the thread sanitizer tree, which keeps the threaded ones.
function(morva_test_wanted out_var threaded)
    if(MORVA_TSAN AND NOT threaded)
        set(${out_var} OFF PARENT_SCOPE)
    else()
        set(${out_var} ON PARENT_SCOPE)
    endif()
endfunction()

# Registers <name>.<flavour> running the command (the remaining arguments),
# labelled for this build (and gui), with the thread sanitizer's settings in
# that tree.
function(morva_register_test name gui)
    if(gui)
        morva_test_labels(_labels gui)
    else()
        morva_test_labels(_labels)
    endif()
    add_test(NAME ${name}.${MORVA_FLAVOUR} COMMAND ${ARGN})
    set_tests_properties(${name}.${MORVA_FLAVOUR} PROPERTIES LABELS "${_labels}" TIMEOUT 600)
    if(MORVA_TSAN)
        set_property(TEST ${name}.${MORVA_FLAVOUR} APPEND PROPERTY ENVIRONMENT "${MORVA_TSAN_OPTIONS}")
    endif()
endfunction()

# The command that runs a test program of this build: itself natively, under
# Wine for the Windows builds (through tools/wine_test.sh, which runs a program
# once more only when Wine died at its exit after every test had passed).
function(morva_test_command out_var)
    if(MORVA_WINDOWS)
        set(${out_var} ${CMAKE_SOURCE_DIR}/tools/wine_test.sh ${ARGN} PARENT_SCOPE)
    else()
        set(${out_var} ${ARGN} PARENT_SCOPE)
    endif()
endfunction()

# Label of this build's tests: native, wine64 or wine32; GUI tests add "gui".
function(morva_test_labels out_var)
    if(MORVA_WINDOWS)
        set(_labels ${MORVA_WINE_LABEL})
    else()
        set(_labels native)
    endif()
    if("gui" IN_LIST ARGN)
        list(APPEND _labels gui)
    endif()
    set(${out_var} "${_labels}" PARENT_SCOPE)
endfunction()

# morva_add_gtest(<name> SOURCES ... LIBS ... [GUI] [THREADED])
# THREADED: some of its tests run several threads (the thread sanitizer tree
# runs it).
function(morva_add_gtest name)
    cmake_parse_arguments(T "GUI;THREADED" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} morva_test_names ${MORVA_GTEST_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    morva_test_wanted(_wanted "${T_THREADED}")
    if(NOT _wanted)
        return()
    endif()
    if(MORVA_TSAN)
        add_dependencies(morva_tsan_checks ${name})
    endif()
    morva_test_command(_cmd $<TARGET_FILE:${name}>)
    morva_register_test(${name} "${T_GUI}" ${_cmd})
endfunction()

# morva_add_command_test(<name> [GUI] [THREADED] [TIMEOUT s] COMMAND ... [PASS_REGEX re] [FAIL_REGEX re])
# THREADED: the command runs several threads; the thread sanitizer tree runs
# it once the targets it names are added to morva_tsan_checks.
function(morva_add_command_test name)
    cmake_parse_arguments(T "GUI;NO_WINE;THREADED" "TIMEOUT" "COMMAND;PASS_REGEX;FAIL_REGEX" ${ARGN})
    morva_test_wanted(_wanted "${T_THREADED}")
    if(NOT _wanted)
        return()
    endif()
    if(T_NO_WINE)
        set(_cmd ${T_COMMAND})
    else()
        morva_test_command(_cmd ${T_COMMAND})
    endif()
    morva_register_test(${name} "${T_GUI}" ${_cmd})
    if(T_PASS_REGEX)
        set_tests_properties(${name}.${MORVA_FLAVOUR} PROPERTIES PASS_REGULAR_EXPRESSION "${T_PASS_REGEX}")
    endif()
    if(T_FAIL_REGEX)
        set_tests_properties(${name}.${MORVA_FLAVOUR} PROPERTIES FAIL_REGULAR_EXPRESSION "${T_FAIL_REGEX}")
    endif()
    if(T_TIMEOUT)
        set_tests_properties(${name}.${MORVA_FLAVOUR} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
endfunction()

# morva_add_fuzz_target(<name> SOURCES ... LIBS ...)
# A libFuzzer target over one reader of outside data. Built in the fuzz tree
# only (clang); the test run gives each target a bounded number of inputs,
# starting from its seeds in ${MORVA_FUZZ_SEEDS}/<name> (made at build time).
set(MORVA_FUZZ_RUNS 100000 CACHE STRING "Inputs per fuzz target in a test run")
function(morva_add_fuzz_target name)
    if(NOT MORVA_FUZZ)
        return()
    endif()
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}.fuzz COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}>
        -DSEEDS=${MORVA_FUZZ_SEEDS}/${name} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/corpus/${name}
        "-DARGS=-runs=${MORVA_FUZZ_RUNS}|-max_total_time=60|-rss_limit_mb=1024"
        -P ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzz.cmake)
    set_tests_properties(${name}.fuzz PROPERTIES LABELS "native;fuzz" TIMEOUT 300)
endfunction()
