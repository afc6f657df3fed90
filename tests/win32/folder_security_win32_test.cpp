// Folders with rights of their own, read back from the real system. Windows
// keeps the rights as given; Wine maps them to the Unix mode of the folder
// and reports what that mode allows, so the exact entries are checked only
// where the system keeps them, and what either system reports must give no
// one but administrators and the system the right to write.

#include <windows.h>

#include <gtest/gtest.h>

#include "common/win32/folder_security.h"
#include "tests/support/test_files.h"

namespace suite {
namespace {

using driver::FreshFolder;

bool KeepsRightsAsGiven(const std::string& rights) { return rights.rfind("D:P", 0) == 0; }

// An entry for everyone, the signed-in users or the users group that allows
// more than reading and running.
bool OthersMayWrite(const std::string& rights) {
    for (const char* trustee : {";WD)", ";AU)", ";IU)", ";BU)"}) {
        for (std::size_t at = rights.find(trustee); at != std::string::npos; at = rights.find(trustee, at + 1)) {
            const std::size_t open = rights.rfind('(', at);
            const std::string entry = rights.substr(open, at - open);
            if (entry.find("FRFX") == std::string::npos && entry.find("0x1200a9") == std::string::npos) return true;
        }
    }
    return false;
}

TEST(FolderRights, APrivateFolderIsForAdministratorsAndSystemOnlyAndNeverTakenOver) {
    const std::string root = FreshFolder("folder-rights-private");
    const std::string folder = root + "private";
    ASSERT_TRUE(CreatePrivateFolder(folder));
    const std::string rights = ReadFolderRights(folder);
    ASSERT_FALSE(rights.empty());
    EXPECT_FALSE(OthersMayWrite(rights)) << rights;
    if (KeepsRightsAsGiven(rights)) {
        EXPECT_EQ(rights, "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
    }

    // A folder that exists already, or a file of that name, is refused.
    EXPECT_FALSE(CreatePrivateFolder(folder));
    ASSERT_TRUE(driver::WriteText(root + "file", "x"));
    EXPECT_FALSE(CreatePrivateFolder(root + "file"));
    driver::DeleteTree(root);
}

TEST(FolderRights, AnInstallationFolderGetsTheRightsOfProgramFiles) {
    const std::string root = FreshFolder("folder-rights-program");
    ASSERT_TRUE(GiveProgramFilesRights(root));
    const std::string rights = ReadFolderRights(root);
    ASSERT_FALSE(rights.empty());
    EXPECT_FALSE(OthersMayWrite(rights)) << rights;
    if (KeepsRightsAsGiven(rights)) {
        EXPECT_EQ(rights, "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)");
    }
    EXPECT_FALSE(GiveProgramFilesRights(root + "missing"));
    driver::DeleteTree(root);
}

}  // namespace
}  // namespace suite
