// The registry operations on the real registry, through the Win32 adapter.

#include <windows.h>

#include <gtest/gtest.h>

#include "common/registry.h"
#include "common/win32/unique_handle.h"
#include "common/win32/win32_registry.h"

namespace suite {
namespace {

// The tests store, read, list and delete keys and values under HKEY_LOCAL_MACHINE through
// Win32RegistryPort, and compare the results with direct Win32 calls. RecordingMessages stands in
// for the message display, so a test can check which errors were reported. The fixture
// RealRegistry gives each test a key of its own and deletes it before and after. The account
// running the tests needs the right to write there.
class RecordingMessages : public MessagePort {
public:
    void ShowMessage(const std::string& title, const std::string& text) override { shown.push_back(title + "|" + text); }
    std::vector<std::string> shown;
};

class RealRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so no test meets another's values.
        base = std::string("Software\\SuiteTests\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted run may have left; a missing key does no harm.
        RegistryDeleteKeyTree(port, HkeyLocalMachine, base, "");
    }
    void TearDown() override { RegistryDeleteKeyTree(port, HkeyLocalMachine, base, ""); }

    bool KeyExists(const std::string& path) {
        UniqueHkey key;
        // Any failure to open counts as missing, a refused access too.
        return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
    }
    // Writes the bytes as given, creating the key if needed, for values of a type or length the
    // test must control exactly. For strings, size includes the terminator.
    void SetRaw(const std::string& name, DWORD type, const void* data, DWORD size) {
        UniqueHkey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                                  nullptr), ERROR_SUCCESS);
        RegSetValueExA(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    }

    Win32RegistryPort port;
    RecordingMessages messages;
    std::string base;
};

TEST_F(RealRegistry, StoreThenReadStringsAndNumbers) {
    EXPECT_EQ(RegistryStoreValue(port, messages, HkeyLocalMachine, base, "DisplayName", "Demo 1.0", RegString, ""), 1);
    // One leading backslash is dropped from the path. The number is read past the blanks up to the
    // first character that is not a digit, so "  -12xyz" gives -12.
    EXPECT_EQ(RegistryStoreValue(port, messages, HkeyLocalMachine, "\\" + base, "Count", "  -12xyz", RegNumber, ""), 1);
    // Binary data reports success but stores nothing, as the last check of this test shows.
    EXPECT_EQ(RegistryStoreValue(port, messages, HkeyLocalMachine, base, "Nothing", "data", RegBinary, ""), 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, base, "DisplayName", ""), "Demo 1.0");
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, base, "Count", ""), "-12");
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, base, "Nothing", ""), "");

    UniqueHkey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_READ, key.put()), ERROR_SUCCESS);
    DWORD type = 0;
    char data[32] = {};
    // Room on the way in, bytes used on the way out: 32 becomes 9, the 8 characters of "Demo 1.0"
    // and the terminator.
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key.get(), "DisplayName", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 9u) << "the terminator is stored";
    EXPECT_NE(RegQueryValueExA(key.get(), "Nothing", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
}

TEST_F(RealRegistry, WriteToMissingKeyReportsAndCreatesNothing) {
    // SetUp has removed the key. Unlike RegistryStoreValue, this call must not create it.
    EXPECT_EQ(RegistryWriteValue(port, messages, HkeyLocalMachine, base, "V", "x", RegString, ""), 0);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Fehler|Ein Fehler ist aufgetreten"});
    EXPECT_FALSE(KeyExists(base));
}

TEST_F(RealRegistry, ReadLimitsAndValueTypes) {
    // The limit is 255 bytes with the terminator: 254 characters fit, 255 make 256 bytes and read
    // as empty, not cut short.
    const std::string fits(254, 'a');
    const std::string tooLong(255, 'b');
    SetRaw("Fits", REG_SZ, fits.c_str(), 255);
    SetRaw("TooLong", REG_SZ, tooLong.c_str(), 256);
    // Numbers are read as signed, so all bits set gives "-1".
    const DWORD minusOne = 0xFFFFFFFFu;
    SetRaw("Number", REG_DWORD, &minusOne, 4);
    // 7 bytes are the six characters and the terminator. This type is neither expanded nor
    // returned as it is.
    SetRaw("Expand", REG_EXPAND_SZ, "%TEMP%", 7);
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, base, "Fits", ""), fits);
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, base, "TooLong", ""), "");
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, base, "Number", ""), "-1");
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, base, "Expand", ""), "");
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, base, "Missing", ""), "");
    // A missing key reads like a missing value: the caller gets an empty text for both.
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, base + "\\Missing", "Fits", ""), "");
    EXPECT_EQ(RegistryReadValue(port, HkeyLocalMachine, "\\\\" + base, "Fits", ""), "") << "two backslashes keep one";
}

TEST_F(RealRegistry, EnumerateAndDeleteATree) {
    // Missing keys on the way are created too: "\\A\\A2\\Deep" also makes A2.
    for (const char* sub : {"\\A\\A1", "\\A\\A2\\Deep", "\\B"}) {
        ASSERT_EQ(RegistryCreateKey(port, HkeyLocalMachine, base + sub, ""), 1);
    }
    // Indexes start at 0 and count only direct subkeys; an empty name marks the end.
    EXPECT_EQ(RegistryEnumSubKey(port, HkeyLocalMachine, base, 0, ""), "A");
    EXPECT_EQ(RegistryEnumSubKey(port, HkeyLocalMachine, base, 1, ""), "B");
    EXPECT_EQ(RegistryEnumSubKey(port, HkeyLocalMachine, base, 2, ""), "");
    EXPECT_EQ(RegistryDeleteKey(port, HkeyLocalMachine, base + "\\A", ""), 0) << "it still has subkeys";
    RegistryDeleteKeyTree(port, HkeyLocalMachine, base, "");
    EXPECT_FALSE(KeyExists(base));
    RegistryDeleteKeyTree(port, HkeyLocalMachine, base, "");  // a missing key: nothing happens
    // The deletion must stay below the test's own key and leave its neighbours under Software
    // alone.
    EXPECT_TRUE(KeyExists("Software\\Microsoft"));
}

}  // namespace
}  // namespace suite
