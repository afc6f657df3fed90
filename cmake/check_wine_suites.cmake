# Fails when a GoogleTest program run under Wine holds a suite that has no
# CTest entry (one made by a macro of its own, say, which the reading of the
# sources does not see), or when an entry names a suite the program lacks: its
# filter would match nothing, and the entry would pass without running a test.
#   cmake -DWINE_RUN=... -DBUILD_ROOT=... -DPROGRAM=....exe -DSUITES=a,b,c -P check_wine_suites.cmake
# SUITES: the suites that have an entry, or are run by a test of their own.
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${WINE_RUN} ${BUILD_ROOT} 120 ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
endif()

string(REPLACE "," ";" known "${SUITES}")
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(found)
set(missing)
foreach(line IN LISTS lines)
    # "Suite." or "Prefix/Suite/0.  # TypeParam = ...": a suite; its tests
    # follow indented.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.(  #.*)?$")
        set(suite ${CMAKE_MATCH_1})
        list(APPEND found ${suite})
        if(NOT suite IN_LIST known)
            list(APPEND missing ${suite})
        endif()
    endif()
endforeach()
if(NOT found)
    message(FATAL_ERROR "${PROGRAM} listed no suite:\n${listing}")
endif()
if(missing)
    message(FATAL_ERROR "suites of ${PROGRAM} that no test runs: ${missing}")
endif()
set(absent)
foreach(suite IN LISTS known)
    if(NOT suite IN_LIST found)
        list(APPEND absent ${suite})
    endif()
endforeach()
if(absent)
    message(FATAL_ERROR "suites with a test that ${PROGRAM} does not hold: ${absent}")
endif()
list(LENGTH found count)
message(STATUS "${PROGRAM}: all ${count} suites run")
