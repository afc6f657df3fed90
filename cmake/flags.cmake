# Compiler settings shared by every target.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

add_compile_options(-Wall -Wextra -Wshadow -Wno-missing-field-initializers)

if(WIN32)
    # ANSI Win32 API, Windows 95/NT 4 headers and up.
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
    remove_definitions(-DUNICODE -D_UNICODE)
    # No link time in the programs: two builds of one commit give the same
    # bytes. Here rather than in the toolchain's initial flags, which a build
    # folder configured before would never take.
    add_link_options(-Wl,--no-insert-timestamp)
endif()

# Product code: no exceptions, no RTTI. Tests and tools keep the defaults
# because GoogleTest needs them.
function(suite_product_target target)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
endfunction()

# A GUI program of the suite: static, GUI subsystem, output in bin/.
function(suite_gui_program target)
    suite_product_target(${target})
    set_target_properties(${target} PROPERTIES
        WIN32_EXECUTABLE ON
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# The plain core must stay portable: fail the build when one of its files
# reaches for the Windows headers.
function(suite_check_plain_core)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE plain_files
            ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
        foreach(path IN LISTS plain_files)
            if(path MATCHES "/win32/")
                continue()
            endif()
            file(STRINGS ${path} hits REGEX "#[ \t]*include[ \t]*[<\"](windows|winreg|shlobj|objbase|winbase)\\.h[>\"]")
            if(hits)
                message(FATAL_ERROR "${path} belongs to the plain core and must not include Windows headers")
            endif()
        endforeach()
    endforeach()
endfunction()

# Source paths inside the programs (assertions) do not name the checkout's folder.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
