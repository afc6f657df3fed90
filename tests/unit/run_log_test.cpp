// The log of an unattended run on the fake disk.

#include "common/run_log.h"

#include <gtest/gtest.h>

#include "tests/unit/fake_file_system.h"

namespace suite {
namespace {

// Only the bytes a to z are shifted, so digits, slashes and bytes above 0x7F pass unchanged and
// the length stays the same.
std::string Shouting(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

TEST(RunLog, LinesAreConvertedEndedAndOnTheDiskAtOnceAndABreakInsideOneIsASpace) {
    test::FakeFileSystem disk;
    disk.AddFolder("C:\\Logs");
    RunLog log;
    ASSERT_TRUE(log.Open(disk, "C:\\Logs\\setup.log", Shouting));
    log.Line("started");
    log.Value("folder", "c:\\apps\\demo");
    // The bytes are read while the log is still open, so no line may wait for Close. In the
    // literal, \xBF ends at the S; a digit or a letter from A to F there would be taken into the
    // escape.
    EXPECT_EQ(disk.Bytes("C:\\Logs\\setup.log"), "\xEF\xBB\xBFSTARTED\r\nFOLDER: C:\\APPS\\DEMO\r\n");
    // CR and LF become one space each, hence the two spaces in the expected line.
    log.Line("two\r\nlines");
    EXPECT_EQ(disk.Bytes("C:\\Logs\\setup.log"),
              "\xEF\xBB\xBFSTARTED\r\nFOLDER: C:\\APPS\\DEMO\r\nTWO  LINES\r\n");
}

TEST(RunLog, ALogThatCannotBeCreatedOrWrittenIsClosed) {
    test::FakeFileSystem disk;
    RunLog missingFolder;
    EXPECT_FALSE(missingFolder.Open(disk, "C:\\Nowhere\\setup.log", nullptr));
    EXPECT_FALSE(missingFolder.IsOpen());
    missingFolder.Line("ignored");

    disk.AddFolder("C:\\Logs");
    // The folder exists by now, so it is the failing flush that makes Open fail here.
    disk.flushFails = true;
    RunLog unflushed;
    EXPECT_FALSE(unflushed.Open(disk, "C:\\Logs\\setup.log", nullptr));
}

TEST(RunLog, AnotherProcessGoesOnAtTheEndOfAnExistingLogWithoutASecondMark) {
    test::FakeFileSystem disk;
    disk.AddFolder("C:\\Logs");
    RunLog first;
    ASSERT_TRUE(first.Open(disk, "C:\\Logs\\remove.log", nullptr));
    first.Line("one");
    EXPECT_EQ(first.FinalPath(), "\\\\?\\c:\\logs\\remove.log");
    first.Close();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(first.FinalPath(), "");

    RunLog second;
    // The converter works on added lines only: the "one" already on the disk keeps its small
    // letters.
    ASSERT_TRUE(second.Append(disk, "C:\\Logs\\remove.log", Shouting));
    second.Line("two");
    EXPECT_EQ(disk.Bytes("C:\\Logs\\remove.log"), "\xEF\xBB\xBFone\r\nTWO\r\n");

    RunLog missing;
    EXPECT_FALSE(missing.Append(disk, "C:\\Logs\\other.log", nullptr));
    EXPECT_FALSE(disk.Exists("C:\\Logs\\other.log"));
}

}  // namespace
}  // namespace suite
