/*
 * Checks the folder helpers against an in-memory disk and the path helpers on plain strings. Each
 * disk test builds its own disk, runs a helper and compares the result; the deletion tests then
 * list the whole disk, so a path wrongly removed shows up as well as one wrongly left.
 */
#include "common/file_operations.h"

#include <gtest/gtest.h>

#include "common/path_names.h"
#include "tests/unit/fake_file_system.h"

namespace suite {
namespace {

using test::FakeFileSystem;
using test::ReadOnlyBit;

// Only the first character decides: a folder holding just ".git" counts as empty, while "x." fills
// it. The answer must not depend on a trailing backslash in the folder's name.
TEST(FileOperations, AFolderIsEmptyUnlessItHoldsANameNotBeginningWithADot) {
    struct Case {
        const char* content;   // one file or folder name in C:\F, or "" for none
        bool isFolder;
        bool empty;
    };
    const Case cases[] = {
        {"", false, true}, {".hidden", false, true}, {".git", true, true},
        {"a.txt", false, false}, {"sub", true, false}, {"x.", false, false},
    };
    for (const Case& c : cases) {
        FakeFileSystem disk;
        disk.AddFolder("C:\\F");
        if (*c.content != '\0') {
            if (c.isFolder) disk.AddFolder(std::string("C:\\F\\") + c.content);
            else disk.AddFile(std::string("C:\\F\\") + c.content, "x");
        }
        EXPECT_EQ(IsFolderEmpty(disk, "C:\\F"), c.empty) << c.content;
        EXPECT_EQ(IsFolderEmpty(disk, "C:\\F\\"), c.empty) << c.content;
    }
}

// A failed listing proves nothing about the content, so it must not pass for an empty one.
TEST(FileOperations, AFolderThatCannotBeListedIsNotEmpty) {
    FakeFileSystem disk;
    EXPECT_FALSE(IsFolderEmpty(disk, "C:\\Missing"));
}

// The disk refuses to delete what is marked read-only, so the marks must be cleared at each depth,
// on the folder sub as well as on files. The dot file must go too, although IsFolderEmpty would
// overlook it.
TEST(FileOperations, FolderTreeGoesWithReadOnlyFilesAndFolders) {
    FakeFileSystem disk;
    disk.AddFile("C:\\T\\a.txt", "a", 0, ReadOnlyBit);
    disk.AddFile("C:\\T\\.dot", "d");
    disk.AddFile("C:\\T\\sub\\deep\\b.txt", "b", 0, ReadOnlyBit);
    disk.SetFileAttributeBits("C:\\T\\sub", 0x10 | ReadOnlyBit);
    disk.AddFile("C:\\Other\\keep.txt", "k");
    EXPECT_TRUE(DeleteFolderTree(disk, "C:\\T\\"));
    EXPECT_EQ(disk.AllPaths(), (std::vector<std::string>{"C:\\Other", "C:\\Other\\keep.txt"}));
}

TEST(FileOperations, FolderTreeRemovesLinksAndLeavesTheirTargets) {
    FakeFileSystem disk;
    disk.AddFile("C:\\Target\\precious.txt", "p", 0, ReadOnlyBit);
    disk.AddFile("C:\\T\\a.txt", "a");
    disk.AddFolderLink("C:\\T\\link", "C:\\Target");
    disk.AddFolderLink("C:\\TopLink", "C:\\Target");
    EXPECT_TRUE(DeleteFolderTree(disk, "C:\\T"));
    EXPECT_TRUE(DeleteFolderTree(disk, "C:\\TopLink\\"));
    EXPECT_EQ(disk.AllPaths(), (std::vector<std::string>{"C:\\Target", "C:\\Target\\precious.txt"}));
    // The mark still being there shows that nothing was changed through the links either.
    EXPECT_EQ(disk.Attributes("C:\\Target\\precious.txt"), ReadOnlyBit);
}

// FolderPart keeps its backslash, so folder and file part joined give the path again. ParentFolder
// looks past a trailing backslash, and a drive's root has no parent.
TEST(PathParts, FolderAndFileParts) {
    EXPECT_EQ(FolderPart("C:\\a\\b.txt"), "C:\\a\\");
    EXPECT_EQ(FilePart("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(FolderPart("b.txt"), "");
    EXPECT_EQ(FilePart("b.txt"), "b.txt");
    EXPECT_EQ(FolderPart("C:\\a\\"), "C:\\a\\");
    EXPECT_EQ(ParentFolder("C:\\a\\b\\"), "C:\\a\\");
    EXPECT_EQ(ParentFolder("C:\\a\\"), "C:\\");
    EXPECT_EQ(ParentFolder("C:\\"), "");
    EXPECT_EQ(ParentFolder(""), "");
}

// An empty folder stays empty, or becomes the current drive's root, or stays
// empty again when its backslash goes.
TEST(PathParts, TrailingBackslash) {
    // The columns part at the edges. "C:\" loses its backslash in without but keeps it in toOpen,
    // because "C:" alone means the drive's current folder. Of two trailing backslashes, without
    // drops one and toOpen leaves both.
    const struct {
        const char* folder;
        const char* with;
        const char* ending;
        const char* without;
        const char* toOpen;
    } cases[] = {
        {"", "", "\\", "", ""},
        {"C:\\a", "C:\\a\\", "C:\\a\\", "C:\\a", "C:\\a"},
        {"C:\\a\\", "C:\\a\\", "C:\\a\\", "C:\\a", "C:\\a"},
        {"C:\\", "C:\\", "C:\\", "C:", "C:\\"},
        {"a\\\\", "a\\\\", "a\\\\", "a\\", "a\\\\"},
        {"\\\\s\\share\\", "\\\\s\\share\\", "\\\\s\\share\\", "\\\\s\\share", "\\\\s\\share"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithTrailingBackslash(c.folder), c.with) << c.folder;
        EXPECT_EQ(EndingInBackslash(c.folder), c.ending) << c.folder;
        EXPECT_EQ(WithoutTrailingBackslash(c.folder), c.without) << c.folder;
        EXPECT_EQ(FolderToOpen(c.folder), c.toOpen) << c.folder;
    }
}

}  // namespace
}  // namespace suite
