// System libraries loaded by their full path in the system directory.

#include <windows.h>

#include <gtest/gtest.h>

#include "common/win32/system_library.h"

namespace suite {
namespace {

TEST(RealSystemLibrary, LoadsFromTheSystemDirectoryOnly) {
    char system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    HMODULE richEdit = LoadSystemLibrary("riched20.dll");
    ASSERT_NE(richEdit, nullptr);
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(richEdit, path, MAX_PATH), 0u);
    EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path, lstrlenA(system), system, -1), CSTR_EQUAL)
        << path;
    EXPECT_EQ(LoadSystemLibrary("no such library.dll"), nullptr);
}

}  // namespace
}  // namespace suite
