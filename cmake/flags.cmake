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
# In the Win32 build the product code is built for size, each function and
# datum in its own section so that the programs' linker keeps only what is
# used. Without exceptions nothing unwinds, and the unwind tables would keep
# every function they describe. The programs start no threads, so a local
# static needs no lock (the locking guard would link the threads library).
# The sources whose speed the user waits for are marked suite_speed_critical.
function(suite_product_target target)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
    if(WIN32)
        target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Os>
            -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-threadsafe-statics)
    endif()
endfunction()

# Sources whose speed the user waits for (the decoder, the checksums): built
# for speed inside code built for size. At -O2 the 32-bit decoder benchmark
# measures them as fast as at the build's -O3.
function(suite_speed_critical)
    if(WIN32)
        set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
            PROPERTIES COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O2>)
    endif()
endfunction()

# A GUI program of the suite: static, GUI subsystem, output in bin/. Shipped
# as built: stripped, unused sections dropped, and the C++ runtime's failure
# paths replaced by ones without the exception machinery.
function(suite_gui_program target)
    suite_product_target(${target})
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/common/win32/program_runtime.cpp)
    target_link_options(${target} PRIVATE -Wl,--gc-sections $<$<NOT:$<CONFIG:Debug>>:-s>)
    set_target_properties(${target} PROPERTIES
        WIN32_EXECUTABLE ON
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# The plain core must stay portable: fail the build when one of its files
# reaches for the Windows headers or for a header of a win32/ folder.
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
            file(STRINGS ${path} hits REGEX "#[ \t]*include[ \t]*\"[^\"]*win32/")
            if(hits)
                message(FATAL_ERROR "${path} belongs to the plain core and must not include the Win32 layer: ${hits}")
            endif()
        endforeach()
    endforeach()
endfunction()

# Source paths inside the programs (assertions) do not name the checkout's folder.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
