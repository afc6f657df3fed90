/*
 * Checks how the record of an installation grows: files go into a sorted list without duplicates,
 * folders into a list with the newest first. CreateFolderPath also works on the fake disk, so what
 * exists there beforehand decides what gets recorded.
 */
#include "setup/installation_record.h"

#include <gtest/gtest.h>

#include "tests/unit/fake_file_system.h"

namespace suite {
namespace {

using test::FakeFileSystem;
using Paths = std::vector<std::string>;

TEST(InstallationRecord, FilesStayInAscendingCaseInsensitiveOrderWhateverTheOrderOfInstallation) {
    InstallationRecord record;
    // Folding to upper case would put "AB" before "a_", as "B" is 0x42, and comparing signed bytes
    // would put 0xE9 first.
    for (const char* path : {"C:\\P\\b.txt", "C:\\P\\AB", "C:\\P\\a_", "C:\\P\\\xe9", "C:\\P\\Z", "C:\\P\\a"}) {
        EXPECT_TRUE(RecordInstalledFile(record, path));
    }
    // Letters compare as lower case, so "_" (0x5F) sorts before "b"; other
    // bytes compare by their unsigned value.
    EXPECT_EQ(record.installedFiles,
              (Paths{"C:\\P\\a", "C:\\P\\a_", "C:\\P\\AB", "C:\\P\\b.txt", "C:\\P\\Z", "C:\\P\\\xe9"}));
}

TEST(InstallationRecord, PathsDifferingOnlyInCaseAreRecordedOnceAsFirstWritten) {
    InstallationRecord record;
    EXPECT_TRUE(RecordInstalledFile(record, "C:\\Dir\\File.TXT"));
    EXPECT_FALSE(RecordInstalledFile(record, "c:\\dir\\file.txt"));
    EXPECT_FALSE(RecordInstalledFile(record, "C:\\DIR\\FILE.txt"));
    // The list keeps the first spelling, and the false results above tell the caller that nothing
    // was added.
    EXPECT_EQ(record.installedFiles, Paths{"C:\\Dir\\File.TXT"});
    EXPECT_TRUE(IsRecorded(record, "c:\\DIR\\file.TXT"));
    EXPECT_FALSE(IsRecorded(record, "c:\\DIR\\file"));
}

TEST(InstallationRecord, CreateFolderPathRecordsOnlyTheFoldersItCreatedNewestFirst) {
    struct Case {
        const char* path;
        Paths expected;
    };
    const Case cases[] = {
        {"C:\\A\\B\\C\\", {"C:\\A\\B\\C", "C:\\A\\B"}},   // only C:\A existed
        {"C:\\A\\", {}},                                   // existed before
        {"C:\\", {}},                                      // a drive alone
        {"C:\\A\\file", {}},                               // no folder after the last backslash
        {"C:\\Afile\\x\\", {}},                            // a file stands in the way
        {"\\\\server\\share\\x\\", {}},                    // nothing to list or make on the fake disk
        {"", {}},
    };
    for (const Case& c : cases) {
        FakeFileSystem disk;
        disk.AddFolder("C:\\A");
        disk.AddFile("C:\\Afile", "x");
        InstallationRecord record;
        EXPECT_EQ(CreateFolderPath(record, disk, c.path), c.expected.size()) << c.path;
        EXPECT_EQ(record.createdFolders, c.expected) << c.path;
    }
}

TEST(InstallationRecord, LaterFoldersGoInFrontOfEarlierOnes) {
    FakeFileSystem disk;
    InstallationRecord record;
    CreateFolderPath(record, disk, "C:\\One\\");
    // C:\One exists by now, so this call adds only C:\One\Two.
    CreateFolderPath(record, disk, "C:\\One\\Two\\");
    CreateFolderPath(record, disk, "C:\\Three\\");
    EXPECT_EQ(record.createdFolders, (Paths{"C:\\Three", "C:\\One\\Two", "C:\\One"}));
    EXPECT_TRUE(disk.IsFolderAt("C:\\One\\Two"));
}

}  // namespace
}  // namespace suite
