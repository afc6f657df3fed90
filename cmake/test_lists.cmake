# A GoogleTest program is made of every *_test.cpp of its folder, so that a
# new file is built and run without being listed anywhere. Of the programs
# run under Wine every suite in those files becomes a CTest entry of its own
# as well: the Win32 tree builds them, the native tree runs them.

# The test sources of a folder: its *_test.cpp files, in name order.
function(suite_test_sources dir out)
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    list(SORT files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# The suites that TEST and TEST_F define in the files, each once, in file
# order. The file list of a CMake run is read again when one of them changes.
function(suite_gtest_suites out)
    set(suites)
    foreach(file IN LISTS ARGN)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        file(STRINGS ${file} lines REGEX "^[ \t]*TEST(_F)?[ \t]*\\(")
        foreach(line IN LISTS lines)
            if(line MATCHES "^[ \t]*TEST(_F)?[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)")
                list(APPEND suites ${CMAKE_MATCH_2})
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    set(${out} ${suites} PARENT_SCOPE)
endfunction()
