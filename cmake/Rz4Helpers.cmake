# Our headers are included by their path: "controls/binding/ControlSV.h" for what lives under src/,
# "framework/model/nodes/CCNode.h", "tools/fakeunit/FakeUnit.h" or "tests/support/..." for the rest.
# A library exports the one root its paths start from, never a folder of its own.
function(rz4_exports_src target)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()
function(rz4_exports_root target)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# Numbers from text, streams and the network reach casts to integers in the value layer and the model;
# GCC's undefined-behaviour checks leave float-to-integer overflow out unless asked.
function(rz4_checks_float_casts target)
    if(RZ4_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fsanitize=float-cast-overflow
                               -fno-sanitize-recover=float-cast-overflow)
    endif()
endfunction()

# What every suite is compiled with; the shared precompiled header is made with the same.
function(rz4_test_definitions target)
    target_compile_definitions(${target} PRIVATE
        RZ4_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        RZ4_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
        RZ4_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# With RZ4_TEST_PCH (the test trees of scripts/test), every suite's files are compiled after one
# precompiled header of GoogleTest and the standard library's most used headers, made once for the
# tree: most suites are a batch or two, each of which would parse them again. The suites' own
# includes are still read; a missing one shows in an ordinary build, as it would behind a unity
# batch.
function(rz4_test_pch)
    if(TARGET rz4_test_pch)
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/rz4_test_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own translation unit.\n")
    add_library(rz4_test_pch OBJECT ${source})
    target_link_libraries(rz4_test_pch PRIVATE GTest::gtest)
    rz4_test_definitions(rz4_test_pch)
    target_precompile_headers(rz4_test_pch PRIVATE
        <algorithm> <chrono> <cstdint> <cstdlib> <filesystem> <fstream> <functional> <map> <memory>
        <set> <sstream> <string> <thread> <vector> <gtest/gtest.h>)
endfunction()

# rz4_test(NAME <name> [SOURCES <files>...] LIBS <targets>... [LABELS <labels>...] [LOCK <resource>]
#          [TIMEOUT <seconds>] [EACH_CASE] [STARTS_APP [SANITIZED <patterns>...]])
# One GoogleTest executable per test folder. CTest runs it once, all its cases in one process:
# starting a sanitized executable costs more than most of its cases take. With EACH_CASE (suites of
# long cases, like the end-to-end runs) each case is a CTest entry of its own, so that cases run side
# by side. Either way every run leaves its cases' results in a GoogleTest report under test-results/
# of the build, and the suite is listed in test-suites.txt of the build (its name, how it runs, its
# labels, its executable and the filter of the cases this tree runs): scripts/count-tests counts the
# reports' cases and checks that each case the executable lists left a result. Without SOURCES,
# every *.cpp beside the calling CMakeLists.txt is used. Suites that name the same LOCK never run at
# the same time. TIMEOUT is CTest's limit for one entry: 300 s for a case by default, 1500 s for a
# whole executable.
#
# STARTS_APP marks a suite whose cases run the whole executable. Each such start under the sanitizers
# costs ten to twenty seconds of processor time, so the test trees of scripts/test share those cases
# out (RZ4_TEST_SET): the cases SANITIZED names (GoogleTest filter patterns, "Suite.Case", "*" and
# "?" as wildcards) run in the sanitized tree ("sanitized"), the suite's other cases in a Debug
# build without the sanitizers ("app-runs"), which builds only these suites (target
# rz4_app_run_suites) and the executable, and runs them by their label "starts-app". A suite without
# SANITIZED runs only there. A tree of the set "all" (the default, any build of a developer's) runs
# every case of every suite.
function(rz4_test)
    cmake_parse_arguments(T "EACH_CASE;STARTS_APP" "NAME;LOCK;TIMEOUT" "SOURCES;LIBS;LABELS;SANITIZED" ${ARGN})
    if(T_SANITIZED AND NOT T_STARTS_APP)
        message(FATAL_ERROR "rz4_test(${T_NAME}): SANITIZED shares out the cases of a suite marked STARTS_APP")
    endif()
    # The label selects these suites' entries from the script entries a tree also holds.
    if(T_STARTS_APP)
        list(APPEND T_LABELS starts-app)
    endif()
    # The cases of this suite this tree runs, as a GoogleTest filter ("" for all), or none at all.
    set(filter "")
    set(runs_here TRUE)
    list(JOIN T_SANITIZED ":" sanitized)
    if(RZ4_TEST_SET STREQUAL "sanitized" AND T_STARTS_APP)
        set(filter "${sanitized}")
        if(NOT T_SANITIZED)
            set(runs_here FALSE)
        endif()
    elseif(RZ4_TEST_SET STREQUAL "app-runs")
        if(NOT T_STARTS_APP)
            set(runs_here FALSE)
        elseif(T_SANITIZED)
            set(filter "-${sanitized}")
        endif()
    endif()
    if(NOT T_TIMEOUT)
        if(T_EACH_CASE)
            set(T_TIMEOUT 300)
        else()
            set(T_TIMEOUT 1500)
        endif()
    endif()
    if(NOT T_SOURCES)
        file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    if(NOT runs_here)
        # Still declared, for what the folder adds to it, but neither built nor run in this tree.
        add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
    else()
        add_executable(${T_NAME} ${T_SOURCES})
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
    rz4_test_definitions(${T_NAME})
    if(RZ4_TEST_PCH)
        rz4_test_pch()
        target_precompile_headers(${T_NAME} REUSE_FROM rz4_test_pch)
    endif()
    # The GL driver compiles its shaders at each start of a window and keeps them in a cache under
    # XDG_CACHE_HOME, which every run of the executable in these suites has a fresh one of: a cache
    # the whole tree shares spares each start that work (a fifth of a start's processor time).
    set(props TIMEOUT ${T_TIMEOUT} ENVIRONMENT MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache)
    if(T_LABELS)
        list(APPEND props LABELS "${T_LABELS}")
    endif()
    if(T_LOCK)
        list(APPEND props RESOURCE_LOCK ${T_LOCK})
    endif()
    if(NOT runs_here)
        return()
    endif()
    if(RZ4_TEST_SET STREQUAL "app-runs")
        add_dependencies(rz4_app_run_suites ${T_NAME})
    endif()
    set(results ${CMAKE_BINARY_DIR}/test-results)
    # Long entries start first, so that none is left running alone at the end: on a fresh tree CTest
    # has no times of its own to order by. A whole suite is one entry for all its cases, and the
    # largest (the transfer engine's, the screens') take longer than any end-to-end case; the small
    # ones take seconds. So whole suites start before the cases of the suites run a case an entry.
    if(T_EACH_CASE)
        list(APPEND props COST 100)
        set(only)
        if(filter)
            set(only TEST_FILTER "${filter}")
        endif()
        gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST XML_OUTPUT_DIR ${results} ${only} PROPERTIES ${props})
    else()
        list(APPEND props COST 200)
        set(only)
        if(filter)
            set(only "--gtest_filter=${filter}")
        endif()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${only} --gtest_output=xml:${results}/${T_NAME}.xml)
        set_tests_properties(${T_NAME} PROPERTIES ${props})
    endif()
    if("tsan" IN_LIST T_LABELS)
        add_dependencies(rz4_tsan_suites ${T_NAME})
    endif()
    if(T_EACH_CASE)
        set(mode each)
    else()
        set(mode whole)
    endif()
    string(REPLACE ";" "," labels "${T_LABELS}")
    set_property(GLOBAL APPEND PROPERTY RZ4_TEST_SUITES
                 "${T_NAME}\t${mode}\t${labels}\t$<TARGET_FILE:${T_NAME}>\t${filter}")
endfunction()

# Writes test-suites.txt of the build, one line a suite rz4_test declared; called once the whole
# project is read.
function(rz4_write_test_suites)
    get_property(suites GLOBAL PROPERTY RZ4_TEST_SUITES)
    list(JOIN suites "\n" lines)
    if(lines)
        string(APPEND lines "\n")
    endif()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-suites.txt CONTENT "${lines}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL rz4_write_test_suites)

# rz4_bench(NAME <name> SOURCES <files>... LIBS <targets>...)
function(rz4_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
    target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# rz4_fuzz(NAME <name> SOURCES <files>... LIBS <targets>...)
# A libFuzzer target; scripts/fuzz runs it for a given number of seconds.
function(rz4_fuzz)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_include_directories(${F_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set_property(GLOBAL APPEND PROPERTY RZ4_FUZZ_TARGETS ${F_NAME})
endfunction()

# Writes link-graph.txt of the build: a line for each library and executable the project declares,
# "name<TAB>folder of its CMakeLists.txt<TAB>public links<TAB>private links" (links ","-separated,
# our own targets only). scripts/check-layers reads the layering from it, so the CMake files stay
# the one statement of what links what. Called once the whole project is read.
function(rz4_write_link_graph)
    set(folders ${CMAKE_SOURCE_DIR})
    set(targets)
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(declared DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND targets ${declared})
    endwhile()
    set(lines)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(folder ${target} SOURCE_DIR)
        file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
        # A private link of a static library shows in its interface as $<LINK_ONLY:...>.
        set(public)
        set(private)
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        if(interface)
            foreach(linked IN LISTS interface)
                if(linked MATCHES "^\\$<LINK_ONLY:(.+)>$")
                    continue()
                elseif(TARGET ${linked})
                    get_target_property(imported ${linked} IMPORTED)
                    if(NOT imported)
                        list(APPEND public ${linked})
                    endif()
                endif()
            endforeach()
        endif()
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(linked_all ${target} LINK_LIBRARIES)
            if(linked_all)
                foreach(linked IN LISTS linked_all)
                    if(TARGET ${linked} AND NOT linked IN_LIST public)
                        get_target_property(imported ${linked} IMPORTED)
                        if(NOT imported)
                            list(APPEND private ${linked})
                        endif()
                    endif()
                endforeach()
            endif()
        endif()
        list(JOIN public "," public)
        list(JOIN private "," private)
        list(APPEND lines "${target}\t${folder}\t${public}\t${private}")
    endforeach()
    list(JOIN lines "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/link-graph.txt "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL rz4_write_link_graph)
