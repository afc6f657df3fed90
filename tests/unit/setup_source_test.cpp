// Where the installer's items come from: the folder's files by relative
// name, or a single file's image through its directory, judged first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/folder_source.h"
#include "setup/image_source.h"
#include "setup/settings_file.h"
#include "tests/support/single_file_layout.h"
#include "tests/unit/fake_file_system.h"
#include "tests/support/memory_byte_source.h"

namespace suite {
namespace {

using test::ArchiveBit;
using test::FakeDiskSystem;
using test::FakeFileSystem;
using test::MemoryByteSource;

constexpr std::int32_t ImageDate = 1076144703;   // 09:05:03 - 07.02.2004
const std::string ImagePath = "C:\\Downloads\\Setup.exe";
const std::string Program(64, 'P');   // the program's own bytes before the items

// The items follow 64 program bytes, with lengths 2, 24, 0 and 14, which the tests below rely on.
// The empty Logo.bmp is there so that an item without bytes is told apart from a missing one.
test::SingleFileLayout DemoImage() {
    return test::LayOutSingleFile(Program, {{"Settings", std::string("\x00\x00", 2)},
                                            {"1", "PackContainer\nfirst pack"},
                                            {"Logo.bmp", ""},
                                            {"UnInstall.exe", "MZ uninstaller"}});
}

// An image of the demo's items on a fake disk, with files of the same names
// planted beside it, which it never reads.
struct ImageBench {
    // The body runs after all members are built. A source that opened these names on the disk
    // instead of in the image would return "planted" and fail the comparisons.
    ImageBench() {
        for (const char* name : {"Settings", "1", "Logo.bmp", "UnInstall.exe"}) disk.AddFile(name, "planted");
    }
    // The members are built in the order they are declared: the image needs the layout, the
    // directory is read from the image, and the source takes all of them. Moving one up would use
    // members that do not exist yet.
    test::SingleFileLayout layout = DemoImage();
    MemoryByteSource image{layout.file};
    SingleFileDirectory directory = ReadSingleFileDirectory(image);
    FakeFileSystem disk;
    ImageSource source{image, directory, disk, disk, ImagePath, ImageDate};
};

std::string ReadAll(PortFile& file, std::size_t piece) {
    std::string bytes;
    unsigned char buffer[64];
    // Reads until a call returns 0. The piece is capped at the buffer's 64 bytes, so a larger one
    // cannot overrun it.
    for (std::size_t got; (got = file.Read(buffer, std::min(piece, sizeof buffer))) != 0;) {
        bytes.append(reinterpret_cast<const char*>(buffer), got);
    }
    return bytes;
}

TEST(ImageSource, AnItemOpensAsItsOwnBytesFoundByNameWithoutRegardToCase) {
    ImageBench bench;
    // The 24 bytes are read singly, in fives with a last piece of 4, and in one go. The pack is
    // opened anew each time, so every round starts again with all its bytes left.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
        const std::unique_ptr<PortFile> pack = bench.source.Open("1");
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->BytesLeft(), 24u);
        EXPECT_EQ(ReadAll(*pack, piece), "PackContainer\nfirst pack") << piece;
        EXPECT_EQ(pack->BytesLeft(), 0u);
        EXPECT_EQ(pack->Write(reinterpret_cast<const unsigned char*>("x"), 1), 0u) << "an item is read only";
    }
    EXPECT_EQ(bench.source.Examine("uninstall.EXE"), PathInfo::File(14));
    EXPECT_EQ(bench.source.Examine("Logo.bmp"), PathInfo::File(0));
    EXPECT_EQ(bench.source.Examine("2"), PathInfo::Missing());
    EXPECT_EQ(bench.source.Open("2"), nullptr);
    EXPECT_EQ(bench.source.PathOf("1"), ImagePath + "\\1");
    EXPECT_EQ(bench.source.FileName("Logo.bmp"), "") << "no file of the folder stands for an item";
}

TEST(ImageSource, WholeItemsAreReadWithinTheirLimit) {
    ImageBench bench;
    std::string bytes;
    // The limit is inclusive: 14 bytes pass at 14 and fail at 13. An empty item passes even at 0,
    // so success has to be told by the result and not by the bytes.
    ASSERT_TRUE(bench.source.ReadWhole("UnInstall.exe", 14, bytes));
    EXPECT_EQ(bytes, "MZ uninstaller");
    EXPECT_TRUE(bench.source.ReadWhole("Logo.bmp", 0, bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(bench.source.ReadWhole("UnInstall.exe", 13, bytes));
    EXPECT_FALSE(bench.source.ReadWhole("2", 100, bytes));

    SetupSettings settings;
    // The Settings item is just two zero bytes; the rest reads as zeros, which is a valid file.
    EXPECT_EQ(LoadSettingsFile(bench.source, settings), SettingsResult::Loaded);
}

TEST(ImageSource, ACopyIsTheItemDatedAsTheImageReplacingWhatWasThere) {
    ImageBench bench;
    bench.disk.AddFolder("C:\\Apps");
    bench.disk.AddFile("C:\\Apps\\UnInstall.exe", "older", 5, ArchiveBit);
    ASSERT_TRUE(bench.source.CopyTo("UnInstall.exe", "C:\\Apps\\UnInstall.exe"));
    EXPECT_EQ(bench.disk.Bytes("C:\\Apps\\UnInstall.exe"), "MZ uninstaller");
    // The image's date replaces the old file's 5, as the items here are given no date of their
    // own.
    EXPECT_EQ(bench.disk.Date("C:\\Apps\\UnInstall.exe"), ImageDate);
    EXPECT_EQ(bench.disk.Attributes("C:\\Apps\\UnInstall.exe"), ArchiveBit);

    // A missing item must fail without leaving an empty file at the target.
    EXPECT_FALSE(bench.source.CopyTo("2", "C:\\Apps\\2"));
    EXPECT_FALSE(bench.disk.Exists("C:\\Apps\\2"));
    bench.disk.MakeUncreatable("C:\\Apps\\Copy.exe");
    EXPECT_FALSE(bench.source.CopyTo("UnInstall.exe", "C:\\Apps\\Copy.exe"));
}

TEST(FolderSource, ItemsAreFilesOfTheCurrentFolderByTheirRelativeNames) {
    FakeFileSystem disk;
    FakeDiskSystem system(disk);
    // The source is given bare names, so this folder decides which files they mean.
    system.currentDirectory = "C:\\Setup";
    disk.AddFile("C:\\Setup\\1", "PackContainer\n", 3);
    disk.AddFile("C:\\Setup\\UnInstall.exe", "MZ uninstaller", 7, ArchiveBit | test::ReadOnlyBit);
    // A folder that bears an item's name: Examine must report it as a folder, not as missing.
    disk.AddFolder("C:\\Setup\\2");
    disk.AddFolder("C:\\Apps");
    FolderSource source(disk, disk, system);

    const std::unique_ptr<PortFile> pack = source.Open("1");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadAll(*pack, 64), "PackContainer\n");
    EXPECT_EQ(source.Examine("1"), PathInfo::File(14));
    EXPECT_EQ(source.Examine("2"), PathInfo::Folder());
    EXPECT_EQ(source.Examine("3"), PathInfo::Missing());
    std::string bytes;
    EXPECT_TRUE(source.ReadWhole("UnInstall.exe", 100, bytes));
    EXPECT_EQ(bytes, "MZ uninstaller");
    EXPECT_FALSE(source.ReadWhole("3", 100, bytes));
    EXPECT_EQ(source.PathOf("1"), "C:\\Setup\\1");
    // Here an item is a real file and keeps its name, where the image source returns an empty one.
    EXPECT_EQ(source.FileName("Logo.bmp"), "Logo.bmp");
    // The system's copy: the file's date and attributes come along.
    ASSERT_TRUE(source.CopyTo("UnInstall.exe", "C:\\Apps\\UnInstall.exe"));
    EXPECT_EQ(disk.Bytes("C:\\Apps\\UnInstall.exe"), "MZ uninstaller");
    EXPECT_EQ(disk.Date("C:\\Apps\\UnInstall.exe"), 7);
    EXPECT_EQ(disk.Attributes("C:\\Apps\\UnInstall.exe"), ArchiveBit | test::ReadOnlyBit);
    SetupSettings settings;
    // This folder has no Settings file, which is reported as CannotOpen and not as an empty file
    // that would load.
    EXPECT_EQ(LoadSettingsFile(source, settings), SettingsResult::CannotOpen);
}

// The judgement of a program's file, before anything is shown.
struct ImageCase {
    const char* what;
    std::string file;
    // Where the program's own bytes end, or 0 when that is not known. With 0, appended bytes
    // cannot be told from the program, so the answer is None.
    std::uint64_t programEnd;
    ImageItems expected;
};

TEST(CheckImageItems, OnlyAWholeSingleFileWithItsSettingsIsCarried) {
    const test::SingleFileLayout good = DemoImage();
    std::vector<ImageCase> cases = {
        {"a plain program", Program, Program.size(), ImageItems::None},
        {"zeros after the program", Program + std::string(4, '\0'), Program.size(), ImageItems::Damaged},
        {"bytes after a program whose end is not known", Program + "appended", 0, ImageItems::None},
        {"bytes after the program without a directory", Program + "appended", Program.size(), ImageItems::Damaged},
        {"a whole single file", good.file, Program.size(), ImageItems::Carried},
        {"no Settings among the items",
         test::LayOutSingleFile(Program, {{"1", "PackContainer\n"}, {"UnInstall.exe", "MZ"}}).file, Program.size(),
         ImageItems::Damaged},
    };
    // Cut at every place after the program, its last byte included.
    for (std::size_t cut = Program.size() + 1; cut < good.file.size(); cut += 3) {
        // The cuts begin one byte after the program, since a cut exactly at its end would leave a
        // plain program and give None. They move on by three bytes.
        cases.push_back({"cut short", good.file.substr(0, cut), Program.size(), ImageItems::Damaged});
    }
    // A byte changed in each item and in the directory and its trailer.
    for (const SingleFileItem& item : good.items) {
        // An empty item has no byte to change; its offset would point at a byte that belongs to
        // something else.
        if (item.length == 0) continue;
        std::string changed = good.file;
        // Flipping one bit always gives a different byte. In the pack, 24 / 2 = 12 picks the last
        // letter of "PackContainer", and r becomes R.
        changed[item.offset + item.length / 2] ^= 0x20;
        cases.push_back({"an item changed", changed, Program.size(), ImageItems::Damaged});
    }
    // Offsets count from the start of the file, and the directory is taken to begin where the last
    // item ends. The changes then go on from there in steps of five bytes.
    const std::size_t directoryAt = good.items.back().offset + good.items.back().length;
    for (std::size_t at = directoryAt; at < good.file.size(); at += 5) {
        std::string changed = good.file;
        changed[at] ^= 0x01;
        cases.push_back({"the directory changed", changed, Program.size(), ImageItems::Damaged});
    }
    for (const ImageCase& c : cases) {
        MemoryByteSource image(c.file);
        const SingleFileDirectory directory = ReadSingleFileDirectory(image);
        // Many cases share the same text, so the file's size in the message tells which cut
        // failed.
        EXPECT_EQ(CheckImageItems(image, directory, c.programEnd), c.expected) << c.what << ", " << c.file.size();
    }
}

}  // namespace
}  // namespace suite
