/*
 * Checks the registry functions against a fake registry: normalising key paths, turning text into
 * numbers, writing, reading, listing and deleting, and saving a key to restore it later. The
 * operations take the registry, a root, a path and, as last argument, a computer name that is
 * empty for the local one. The writing functions also take a message sink, since they report
 * failures to the user, while reading and listing just give empty text. After each fixture test,
 * TearDown checks that every key handle was closed.
 */
#include "common/registry.h"

#include <gtest/gtest.h>

#include "common/saved_registry_key.h"

#include "tests/unit/fake_system.h"

namespace suite {
namespace {

using test::FakeRegistry;
using test::RecordingMessages;

constexpr const char* AppKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";

class RegistryTest : public ::testing::Test {
protected:
    // Runs after failed tests too, so a handle leaked on an error path is found in whichever test
    // takes that path.
    void TearDown() override { EXPECT_EQ(registry.OpenHandles(), 0u) << "an operation left a key open"; }
    FakeRegistry registry;
    RecordingMessages messages;
};

// Just one backslash goes, so "\\\\Software" keeps its second one, and a path that is a lone
// backslash becomes empty.
TEST(KeyPath, DropsExactlyOneLeadingBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"Software\\A", "Software\\A"}, {"\\Software\\A", "Software\\A"},
        {"\\\\Software", "\\Software"}, {"", ""}, {"\\", ""}};
    for (const auto& [path, expected] : cases) EXPECT_EQ(NormaliseKeyPath(path), expected) << path;
}

// Leading blanks and one sign are taken, then digits up to the first other character; without
// digits the result is 0, as in "- 5", where a blank follows the sign. Values too large wrap
// modulo 2^32: 2147483648 becomes INT32_MIN, 4294967295 becomes -1 and 4294967296 becomes 0.
TEST(RegistryNumber, ConvertsTextLikeTheCRuntime) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"123abc", 123}, {"  -45", -45}, {"\t+7", 7}, {"", 0}, {"abc", 0}, {"- 5", 0},
        {"2147483647", 2147483647}, {"2147483648", INT32_MIN}, {"4294967295", -1}, {"4294967296", 0},
        {"-2147483648", INT32_MIN}, {"007", 7}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(TextToRegistryNumber(text), expected) << text;
}

// RegistryWriteValue needs an existing key, unlike RegistryStoreValue, which creates it. The
// failure is reported twice over, by the return value 0 and by one message box text.
TEST_F(RegistryTest, WriteValueToMissingKeyShowsTheErrorAndCreatesNothing) {
    EXPECT_EQ(RegistryWriteValue(registry, messages, HkeyLocalMachine, AppKey, "DisplayName", "Demo", RegString, ""), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, "Fehler");
    EXPECT_EQ(messages.shown[0].second, "Ein Fehler ist aufgetreten");
    EXPECT_FALSE(registry.HasKey(HkeyLocalMachine, AppKey));
}

TEST_F(RegistryTest, StoreValueCreatesTheKeyAndStoresTheTerminatedString) {
    EXPECT_EQ(RegistryStoreValue(registry, messages, HkeyLocalMachine, AppKey, "DisplayName", "Demo", RegString, ""), 1);
    EXPECT_TRUE(messages.shown.empty());
    auto value = registry.Value(HkeyLocalMachine, AppKey, "DisplayName");
    EXPECT_EQ(value.first, RegString);
    // Five bytes for four letters: the terminating NUL is part of the stored data. The explicit
    // length keeps it in the expected string.
    EXPECT_EQ(value.second, std::string("Demo\0", 5));
}

TEST_F(RegistryTest, WriteValueStoresNumbersAndIgnoresOtherTypes) {
    registry.AddKey(HkeyLocalMachine, "Software\\T");
    // Numbers are stored as four bytes, lowest first: "12ab" is read as 12 and gives 0c 00 00 00,
    // "  -2" gives fe ff ff ff, and empty text gives 0.
    const std::pair<const char*, std::string> numbers[] = {
        {"12ab", std::string("\x0c\0\0\0", 4)}, {"  -2", std::string("\xfe\xff\xff\xff", 4)},
        {"", std::string("\0\0\0\0", 4)}};
    for (const auto& [data, bytes] : numbers) {
        EXPECT_EQ(RegistryWriteValue(registry, messages, HkeyLocalMachine, "Software\\T", "N", data, RegNumber, ""), 1);
        EXPECT_EQ(registry.Value(HkeyLocalMachine, "Software\\T", "N"), std::make_pair(RegNumber, bytes)) << data;
    }
    // A type that is neither text nor number still returns 1, though nothing is stored: the fake
    // gives type 0 for the value. A return of 1 therefore does not prove that a value was written.
    EXPECT_EQ(RegistryWriteValue(registry, messages, HkeyLocalMachine, "Software\\T", "B", "x", RegBinary, ""), 1);
    EXPECT_EQ(registry.Value(HkeyLocalMachine, "Software\\T", "B").first, 0u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RegistryTest, ReadValueGivesTextForStringsAndSignedNumbers) {
    registry.AddString(HkeyLocalMachine, "Software\\T", "S", "hello");
    // Four ff bytes are read as the signed number -1, not as 4294967295.
    registry.AddValue(HkeyLocalMachine, "Software\\T", "D", RegNumber, std::string("\xff\xff\xff\xff", 4));
    registry.AddValue(HkeyLocalMachine, "Software\\T", "E", RegExpandString, std::string("%TEMP%\0", 7));
    registry.AddValue(HkeyLocalMachine, "Software\\T", "M", RegMultiString, std::string("a\0b\0\0", 5));
    registry.AddString(HkeyLocalMachine, "Software\\T", "", "default");
    // Names match regardless of case, and the empty name reads the key's default value. Expandable
    // and multiple strings give empty text just like a missing value, so a caller cannot tell
    // these cases apart.
    const std::pair<const char*, const char*> cases[] = {
        {"S", "hello"}, {"s", "hello"}, {"D", "-1"}, {"E", ""}, {"M", ""}, {"", "default"}, {"Missing", ""}};
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(RegistryReadValue(registry, HkeyLocalMachine, "Software\\T", name, ""), expected) << name;
    }
    EXPECT_EQ(RegistryReadValue(registry, HkeyLocalMachine, "Software\\Missing", "S", ""), "");
}

// A text of 255 characters is not cut to 254 but lost as a whole, and looks like a missing value
// to the caller.
TEST_F(RegistryTest, ReadValueHoldsAtMost254Characters) {
    registry.AddString(HkeyLocalMachine, "Software\\T", "Fits", std::string(254, 'a'));
    registry.AddString(HkeyLocalMachine, "Software\\T", "TooLong", std::string(255, 'a'));
    EXPECT_EQ(RegistryReadValue(registry, HkeyLocalMachine, "Software\\T", "Fits", ""), std::string(254, 'a'));
    EXPECT_EQ(RegistryReadValue(registry, HkeyLocalMachine, "Software\\T", "TooLong", ""), "");
}

// Only the first backslash is dropped, so the second path still begins with one and names no key.
TEST_F(RegistryTest, KeyPathWithOneLeadingBackslashOpensAndWithTwoDoesNot) {
    registry.AddString(HkeyLocalMachine, "Software\\T", "S", "x");
    EXPECT_EQ(RegistryReadValue(registry, HkeyLocalMachine, "\\Software\\T", "S", ""), "x");
    EXPECT_EQ(RegistryReadValue(registry, HkeyLocalMachine, "\\\\Software\\T", "S", ""), "");
}

TEST_F(RegistryTest, EnumSubKeyListsNamesAndEndsWithEmptyText) {
    registry.AddKey(HkeyLocalMachine, "Software\\T\\Alpha");
    registry.AddKey(HkeyLocalMachine, "Software\\T\\Beta");
    // Comes after Alpha and Beta in the listing, so it is found at index 2.
    registry.AddKey(HkeyLocalMachine, "Software\\T\\" + std::string(255, 'x'));
    EXPECT_EQ(RegistryEnumSubKey(registry, HkeyLocalMachine, "Software\\T", 0, ""), "Alpha");
    EXPECT_EQ(RegistryEnumSubKey(registry, HkeyLocalMachine, "Software\\T", 1, ""), "Beta");
    // The subkey exists, but its 255 characters give the same empty text as the end of the list at
    // index 3. A loop that stops at empty text would stop here as well and miss what follows.
    EXPECT_EQ(RegistryEnumSubKey(registry, HkeyLocalMachine, "Software\\T", 2, ""), "") << "name too long";
    EXPECT_EQ(RegistryEnumSubKey(registry, HkeyLocalMachine, "Software\\T", 3, ""), "");
    EXPECT_EQ(RegistryEnumSubKey(registry, HkeyLocalMachine, "Software\\Missing", 0, ""), "");
}

TEST_F(RegistryTest, CreateAndDeleteKey) {
    // Creates the missing level A along with B, and accepts the leading backslash like the other
    // functions.
    EXPECT_EQ(RegistryCreateKey(registry, HkeyLocalMachine, "\\Software\\A\\B", ""), 1);
    EXPECT_TRUE(registry.HasKey(HkeyLocalMachine, "Software\\A\\B"));
    // A key must have no subkeys to be deleted, so the order is B first, then A. Deleting A a
    // second time returns 0, because a missing key counts as a failure here.
    EXPECT_EQ(RegistryDeleteKey(registry, HkeyLocalMachine, "Software\\A", ""), 0) << "still has a subkey";
    EXPECT_EQ(RegistryDeleteKey(registry, HkeyLocalMachine, "Software\\A\\B", ""), 1);
    EXPECT_EQ(RegistryDeleteKey(registry, HkeyLocalMachine, "Software\\A", ""), 1);
    EXPECT_EQ(RegistryDeleteKey(registry, HkeyLocalMachine, "Software\\A", ""), 0);
}

TEST_F(RegistryTest, DeleteKeyTreeRemovesEveryLevel) {
    // The tree has branches of different depth, and adding a path creates the levels above it.
    // "Software\\Other" is a neighbour that must survive.
    for (const char* path : {"Software\\P\\A\\A1", "Software\\P\\A\\A2\\Deep", "Software\\P\\B", "Software\\Other"}) {
        registry.AddKey(HkeyLocalMachine, path);
    }
    RegistryDeleteKeyTree(registry, HkeyLocalMachine, "Software\\P", "");
    EXPECT_FALSE(registry.HasKey(HkeyLocalMachine, "Software\\P"));
    EXPECT_TRUE(registry.HasKey(HkeyLocalMachine, "Software\\Other"));
}

TEST_F(RegistryTest, DeleteKeyTreeOfMissingKeyDoesNothing) {
    registry.AddKey(HkeyLocalMachine, "Software\\Other");
    RegistryDeleteKeyTree(registry, HkeyLocalMachine, "Software\\Missing", "");
    EXPECT_EQ(registry.SubKeys(HkeyLocalMachine, "Software"), std::vector<std::string>{"Other"});
    // The single attempt is the one on the missing key itself; its failure is silent.
    EXPECT_EQ(registry.DeleteAttempts(), 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RegistryTest, DeleteKeyTreeStopsWhenASubkeyCannotBeRemoved) {
    registry.AddKey(HkeyLocalMachine, "Software\\P\\A");
    // Inner lets the test tell two things apart: the protected key itself stays, but what lies
    // below it is still removed.
    registry.AddKey(HkeyLocalMachine, "Software\\P\\Stuck\\Inner");
    registry.AddKey(HkeyLocalMachine, "Software\\P\\Z");
    registry.ProtectKey(HkeyLocalMachine, "Software\\P\\Stuck");
    RegistryDeleteKeyTree(registry, HkeyLocalMachine, "Software\\P", "");
    // A is gone, Stuck stays (its own subkey is removed), the loop ends and Z,
    // which comes after the stuck key, is never reached.
    EXPECT_EQ(registry.SubKeys(HkeyLocalMachine, "Software\\P"), (std::vector<std::string>{"Stuck", "Z"}));
    EXPECT_FALSE(registry.HasKey(HkeyLocalMachine, "Software\\P\\Stuck\\Inner"));
    // A, Inner and Stuck need one attempt each. The bound leaves some room but fails if the stuck
    // key, which remains the first subkey, were tried again and again.
    EXPECT_LT(registry.DeleteAttempts(), 10);
}

// An existing key gets back the values it held, loses those named that it
// did not hold, and keeps every value it was not saved for.
TEST_F(RegistryTest, ASavedKeyIsPutBackAsItWas) {
    registry.AddString(HkeyLocalMachine, AppKey, "DisplayName", "Demo");
    // Saved as text although the test later overwrites it with a number, so the restore has to
    // bring back the type as well as the bytes.
    registry.AddValue(HkeyLocalMachine, AppKey, "EstimatedSize", RegString, std::string("odd\0", 4));
    registry.AddString(HkeyLocalMachine, AppKey, "Contact", "someone else's");
    // The call names no root; the key is looked up under HkeyLocalMachine, where the values above
    // were added. Contact is left out of the list on purpose, and DisplayVersion is listed though
    // the key lacks it, so that restoring has a value to delete.
    const SavedRegistryKey saved = SaveRegistryKey(registry, AppKey, {"DisplayName", "EstimatedSize", "DisplayVersion"});
    EXPECT_EQ(saved.absentValues, std::vector<std::string>{"DisplayVersion"});
    // A dump of the whole registry, so the comparison after the restore also notices changes to
    // Contact or to other keys.
    const std::vector<std::string> before = registry.Dump();

    EXPECT_EQ(RegistryStoreValue(registry, messages, HkeyLocalMachine, AppKey, "DisplayName", "New", RegString, ""), 1);
    EXPECT_EQ(RegistryStoreValue(registry, messages, HkeyLocalMachine, AppKey, "EstimatedSize", "12", RegNumber, ""), 1);
    EXPECT_EQ(RegistryStoreValue(registry, messages, HkeyLocalMachine, AppKey, "DisplayVersion", "2.0", RegString, ""), 1);
    // Makes sure the three writes really changed something; otherwise the comparison after the
    // restore would prove nothing.
    ASSERT_NE(registry.Dump(), before);
    EXPECT_TRUE(RestoreRegistryKey(registry, saved));
    EXPECT_EQ(registry.Dump(), before);
    EXPECT_TRUE(RestoreRegistryKey(registry, saved)) << "a value already gone counts as deleted";

    // For a key that did not exist, the absent values are not listed one by one, although
    // DisplayName is missing too.
    const SavedRegistryKey missing = SaveRegistryKey(registry, std::string(AppKey) + "2", {"DisplayName"});
    EXPECT_FALSE(missing.existed);
    EXPECT_TRUE(missing.absentValues.empty()) << "a key that was not there goes as a whole";
}

// Each computer has its own set of keys: what is stored on one must not appear locally, and
// reading and deleting must reach the same place as the write.
TEST_F(RegistryTest, ComputerNameSelectsAnotherRegistry) {
    registry.AddComputer("\\\\Server");
    EXPECT_EQ(RegistryStoreValue(registry, messages, HkeyLocalMachine, "Software\\R", "V", "remote", RegString, "\\\\Server"), 1);
    EXPECT_TRUE(registry.HasKey(HkeyLocalMachine, "Software\\R", "\\\\Server"));
    EXPECT_FALSE(registry.HasKey(HkeyLocalMachine, "Software\\R"));
    EXPECT_EQ(RegistryReadValue(registry, HkeyLocalMachine, "Software\\R", "V", "\\\\Server"), "remote");
    RegistryDeleteKeyTree(registry, HkeyLocalMachine, "Software\\R", "\\\\Server");
    EXPECT_FALSE(registry.HasKey(HkeyLocalMachine, "Software\\R", "\\\\Server"));

    EXPECT_EQ(RegistryStoreValue(registry, messages, HkeyLocalMachine, "Software\\R", "V", "x", RegString, "\\\\Nowhere"), 0);
    // The count of one also shows that the successful write to the known computer gave no message.
    EXPECT_EQ(messages.shown.size(), 1u) << "an unreachable computer fails like a missing key";
    // Reading from an unreachable computer gives empty text, the same as for a missing key or
    // value.
    EXPECT_EQ(RegistryReadValue(registry, HkeyLocalMachine, "Software\\R", "V", "\\\\Nowhere"), "");
}

}  // namespace
}  // namespace suite
