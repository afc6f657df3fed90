/*
 * Checks SHA-256 against known digests, then the storing, checking and deleting of a log's digest
 * under a registry key derived from the log's path. A check answers Matches, Differs or NotStored,
 * and the tests keep the last two apart throughout. Since one log can be reached under several
 * paths, LogDigestPaths turns an open file and its spelling into a list of paths, and checking and
 * deleting also take such a list. Fake registries and a fake disk stand in for the system's.
 */
#include "common/log_digest.h"

#include <gtest/gtest.h>

#include "common/registry.h"
#include "common/sha256.h"
#include "tests/unit/fake_file_system.h"
#include "tests/unit/fake_system.h"

namespace suite {
namespace {

using test::FakeFileSystem;
using test::FakeRegistry;
using test::RecordingMessages;

TEST(Sha256, MatchesTheStandardTestVectors) {
    // The lengths sit at the edges of the padding, which needs at least 9 bytes after the text in
    // blocks of 64. The 56-byte text is one too long for a single block (56 + 9 = 65), and the
    // million bytes fill exactly 15625 blocks, so their padding takes a block of its own.
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 bytes: the most that fit one block with the padding.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Sha256Hex(cases[i].first), cases[i].second) << i;
    // Fed in pieces or at once, the same digest.
    const std::string text(200, 'q');
    // The splits lie around the padding limit (55, 56) and the block size (63, 64, 65): the first
    // piece leaves a block one byte short, fills it, or spills one byte into the next. With 0 the
    // first Update gets no bytes at all.
    for (std::size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 199u}) {
        Sha256 hash;
        hash.Update(text.data(), split);
        hash.Update(text.data() + split, text.size() - split);
        Sha256 whole;
        whole.Update(text.data(), text.size());
        EXPECT_EQ(hash.Finish(), whole.Finish()) << split;
    }
}

// gtest builds a new fixture object for each test, so no digest carries over from one to the next.
class LogDigestTest : public ::testing::Test {
protected:
    // Runs after each test of the fixture, even one that an ASSERT cut short, and catches a
    // registry key left open on any path through the store, check and delete functions.
    void TearDown() override { EXPECT_EQ(registry.OpenHandles(), 0u); }
    FakeRegistry registry;
    RecordingMessages messages;
};

TEST_F(LogDigestTest, AStoredDigestMatchesItsLogUnderAnySpellingOfThePathAndNothingElse) {
    const std::string path = "C:\\Program Files\\Demo\\UnInstall.inf";
    ASSERT_TRUE(StoreLogDigest(registry, messages, path, "log bytes"));
    // A store that succeeds shows the user nothing.
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(registry.HasKey(HkeyLocalMachine, LogDigestKeyPath(path)));
    EXPECT_EQ(CheckLogDigest(registry, path, "log bytes"), LogDigestCheck::Matches);
    // Differs from the stored path in letter case and in the direction of the slashes; both must
    // lead to the same key.
    EXPECT_EQ(CheckLogDigest(registry, "c:/program files/demo/UNINSTALL.INF", "log bytes"), LogDigestCheck::Matches);
    // One trailing space is enough: the digest covers the exact bytes of the log.
    EXPECT_EQ(CheckLogDigest(registry, path, "log bytes "), LogDigestCheck::Differs);
    // No key exists for this path, which is a different answer from a key whose digest does not
    // fit.
    EXPECT_EQ(CheckLogDigest(registry, "C:\\Program Files\\Demo\\UnInstall1.inf", "log bytes"),
              LogDigestCheck::NotStored);

    // The suite's keys stay while they hold another product's digest, and go
    // with the last one.
    const std::string other = "C:\\Program Files\\Other\\UnInstall.inf";
    ASSERT_TRUE(StoreLogDigest(registry, messages, other, "other log"));
    DeleteLogDigest(registry, path);
    EXPECT_EQ(CheckLogDigest(registry, path, "log bytes"), LogDigestCheck::NotStored);
    EXPECT_EQ(CheckLogDigest(registry, other, "other log"), LogDigestCheck::Matches);
    DeleteLogDigest(registry, other);
    EXPECT_FALSE(registry.HasKey(HkeyLocalMachine, LogDigestsKey));
    EXPECT_FALSE(registry.HasKey(HkeyLocalMachine, SuiteRegistryKey));
    EXPECT_TRUE(registry.HasKey(HkeyLocalMachine, "Software")) << "nothing above the suite's key";
}

// The key's presence, not a readable digest in it, separates Differs from NotStored. Otherwise
// removing or spoiling the value would make a changed log look like one that never had a digest.
TEST_F(LogDigestTest, AKeyWhoseDigestIsMissingOrDamagedIsADigestThatDiffers) {
    const std::string path = "C:\\Demo\\UnInstall.inf";
    // Creates the key with the path value alone, so the digest value is missing.
    registry.AddString(HkeyLocalMachine, LogDigestKeyPath(path), LogPathValue, path);
    EXPECT_EQ(CheckLogDigest(registry, path, "x"), LogDigestCheck::Differs);
    registry.AddString(HkeyLocalMachine, LogDigestKeyPath(path), LogDigestValue, "not a digest");
    EXPECT_EQ(CheckLogDigest(registry, path, "x"), LogDigestCheck::Differs);
}

TEST(CanonicalFilePath, TheFinalPathInDriveLetterOrShareFormElseTheLongPath) {
    // On drive Q:, unlike the final paths below, so that a result taken from the fallback cannot
    // be mistaken for one taken from the final path.
    const std::string longPath = "Q:\\Program Files\\Demo\\UnInstall.inf";
    const std::pair<const char*, const char*> cases[] = {
        {"\\\\?\\C:\\Program Files\\Demo\\UnInstall.inf", "C:\\Program Files\\Demo\\UnInstall.inf"},
        {"\\\\?\\UNC\\server\\share\\Demo\\UnInstall.inf", "\\\\server\\share\\Demo\\UnInstall.inf"},
        {"\\\\?\\unc\\server\\share\\UnInstall.inf", "\\\\server\\share\\UnInstall.inf"},
        // A volume without a drive letter keeps the system's name for it.
        {"\\\\?\\Volume{0b1c}\\Demo\\UnInstall.inf", "\\\\?\\Volume{0b1c}\\Demo\\UnInstall.inf"},
        {"", "Q:\\Program Files\\Demo\\UnInstall.inf"},
    };
    for (const auto& [finalPath, expected] : cases) EXPECT_EQ(CanonicalFilePath(finalPath, longPath), expected) << finalPath;
}

// A log reached through a drive letter that names the same disk as C:, the
// way the system resolves it: every spelling finds one digest key, and the
// ordinary spelling the key installations stored before.
TEST_F(LogDigestTest, EverySpellingOfTheLogFindsTheOneKeyAndTheOrdinaryOneTheKeyOfBefore) {
    FakeFileSystem disk;
    const std::string path = "C:\\Program Files\\Demo\\UnInstall.inf";
    disk.AddFile(path, "log bytes");
    // Opening a path on Q: now reaches the file added under C:, while the spelling itself still
    // says Q:.
    disk.AddFolderLink("Q:", "C:");
    ASSERT_TRUE(StoreLogDigest(registry, messages, path, "log bytes"));   // as installations stored it so far

    struct Case {
        const char* spelling;
        bool opened;
        std::vector<std::string> paths;   // in comparable form
    };
    // The order within each list counts: the path the system resolves comes first, then the
    // spelling's own. Where both are the same in comparable form, as in the C: rows, only one is
    // listed.
    const Case cases[] = {
        {"C:\\Program Files\\Demo\\UnInstall.inf", true, {"c:\\program files\\demo\\uninstall.inf"}},
        {"c:\\PROGRAM FILES\\demo\\uninstall.INF", true, {"c:\\program files\\demo\\uninstall.inf"}},
        {"Q:\\Program Files\\Demo\\UnInstall.inf", true,
         {"c:\\program files\\demo\\uninstall.inf", "q:\\program files\\demo\\uninstall.inf"}},
        // A log that could not be opened: its spelling's long path alone.
        {"Q:\\Program Files\\Demo\\UnInstall.inf", false, {"q:\\program files\\demo\\uninstall.inf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelling);
        // A null pointer plays the log that could not be opened; LogDigestPaths has to accept it
        // and fall back on the spelling.
        const std::unique_ptr<PortFile> log = c.opened ? disk.OpenForReading(c.spelling) : nullptr;
        ASSERT_EQ(log != nullptr, c.opened);
        const std::vector<std::string> paths = LogDigestPaths(log.get(), disk, c.spelling);
        std::vector<std::string> comparable;
        // The returned paths may keep their capitals, so they are compared in the form that
        // ignores case.
        for (const std::string& p : paths) comparable.push_back(ComparableLogPath(p));
        EXPECT_EQ(comparable, c.paths);
        // The only key is the one stored under C:. The opened Q: spelling finds it through the
        // resolved path, the unopened one looks under Q: alone and finds nothing.
        EXPECT_EQ(CheckLogDigest(registry, paths, "log bytes"),
                  c.opened ? LogDigestCheck::Matches : LogDigestCheck::NotStored);
        // Changed bytes prove that the key was really found: Differs needs a key, NotStored means
        // there was none.
        EXPECT_EQ(CheckLogDigest(registry, paths, "changed bytes"),
                  c.opened ? LogDigestCheck::Differs : LogDigestCheck::NotStored);
    }
    // Resolving the path first must not move the key, or digests stored under the plain path would
    // no longer be found.
    EXPECT_EQ(LogDigestKeyPath(CanonicalFilePath(disk.FinalPath(path), path)), LogDigestKeyPath(path));
}

TEST_F(LogDigestTest, TheFirstPathWithADigestDecidesAndEveryOneIsDeleted) {
    const std::string canonical = "C:\\Demo\\UnInstall.inf";
    const std::string spelled = "Q:\\Demo\\UnInstall.inf";
    const std::vector<std::string> paths = {canonical, spelled};
    EXPECT_EQ(CheckLogDigest(registry, paths, "log"), LogDigestCheck::NotStored);
    ASSERT_TRUE(StoreLogDigest(registry, messages, spelled, "log"));
    // Only the second path has a key here, so a first path without one is passed over and does not
    // end the search.
    EXPECT_EQ(CheckLogDigest(registry, paths, "log"), LogDigestCheck::Matches) << "an earlier installation's key";
    ASSERT_TRUE(StoreLogDigest(registry, messages, canonical, "newer log"));
    // Both paths have keys now. The one under the second path still fits "log", but the first
    // path's key holds the digest of "newer log" and the search stops there.
    EXPECT_EQ(CheckLogDigest(registry, paths, "log"), LogDigestCheck::Differs) << "the one key decides";
    EXPECT_EQ(CheckLogDigest(registry, paths, "newer log"), LogDigestCheck::Matches);
    DeleteLogDigest(registry, paths);
    // The parent key goes only when no digest is left below it, so its absence shows that both
    // keys were deleted.
    EXPECT_FALSE(registry.HasKey(HkeyLocalMachine, LogDigestsKey));
}

// A registry that creates keys but keeps no value.
class ForgetfulRegistry : public FakeRegistry {
public:
    // Fails without calling the base class, while the other registry calls keep the fake's
    // behaviour.
    bool SetValue(RegHandle, const std::string&, std::uint32_t, const void*, std::uint32_t) override { return false; }
};

// Creating the key still works and only writing the value fails, so a store that judged its
// success by the key alone would return true here.
TEST(LogDigestStore, AValueTheRegistryDidNotTakeIsAFailedStore) {
    ForgetfulRegistry registry;
    RecordingMessages messages;
    EXPECT_FALSE(StoreLogDigest(registry, messages, "C:\\Demo\\UnInstall.inf", "x"));
}

}  // namespace
}  // namespace suite
