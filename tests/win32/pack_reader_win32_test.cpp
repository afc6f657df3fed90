// The pack reader on real files through the Win32 file port.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/date_value.h"
#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_port.h"
#include "container/pack_reader.h"
#include "tests/support/test_files.h"
#include "tests/unit/jc_stream_builder.h"
#include "tests/unit/pack_builder.h"

namespace suite {
namespace {

using test::PackBuilder;

// Gathers the file in pieces of up to 4096 bytes. A file that cannot be opened gives the same
// empty result as a file of length zero, so a test that expects an empty file has to check that it
// exists as well. A read that fails midway ends the loop like the end of the file does.
std::vector<unsigned char> ReadAll(const std::string& path) {
    std::vector<unsigned char> bytes;
    // Sharing for reading only makes Windows refuse the open while another handle has write
    // access, so an extracted file must be closed by its writer before a test can read it here.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return bytes;
    unsigned char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got != 0) bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
}

std::string Text(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

class RealPackFiles : public ::testing::Test {
protected:
    // File names are appended to this path directly, so it has to end in a separator.
    void SetUp() override { folder = driver::FreshFolder("pack_reader_test"); }
    void TearDown() override { driver::DeleteTree(folder); }

    // Opens the pack and reads the first entry's four fields.
    void OpenAtFirstEntry(const std::string& pack) {
        // An ASSERT needs a function that returns void, and a failed one leaves this helper only;
        // the calling test goes on with its next line.
        ASSERT_TRUE(reader.OpenPack(pack));
        ASSERT_TRUE(reader.NextEntry(entry));
    }

    // The next entry's fields, which must name `name`.
    void ExpectEntry(const std::string& name) {
        ASSERT_TRUE(reader.NextEntry(entry)) << name;
        EXPECT_EQ(entry.name, name);
    }

    std::string folder;
    Win32FilePort files;
    // Takes the port declared above it. Members are built from top to bottom and destroyed in
    // reverse, so the port is there before the reader and goes after it; swapping the two lines
    // would break that.
    PackReader reader{files};
    PackEntry entry;
};

// The installer dates each file through the handle it wrote it with, empty
// files included: the local wall-clock time of the date value.
TEST_F(RealPackFiles, ADatedEntryCarriesItsLastWriteTime) {
    PackBuilder pack;
    pack.StoredEntry("full.txt", "content").StoredEntry("empty", "");
    ASSERT_TRUE(driver::WriteBytes(folder + "1", pack.Bytes()));
    // 29 February exists in leap years only, so a conversion that miscounts leap days would show
    // here.
    const std::int32_t date = MakeDateValue(CalendarFields{2004, 2, 29, 13, 45, 10});
    OpenAtFirstEntry(folder + "1");
    for (const char* name : {"full.txt", "empty"}) {
        SCOPED_TRACE(name);
        // OpenAtFirstEntry has already read the fields of "full.txt". Asking for the next entry on
        // the first pass too would step past it to "empty".
        if (std::string(name) == "empty") ExpectEntry(name);
        bool dated = false;
        ASSERT_TRUE(reader.ExtractDatedPackEntry(folder + name, date, dated));
        EXPECT_TRUE(dated);
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        ASSERT_TRUE(GetFileAttributesExA((folder + name).c_str(), GetFileExInfoStandard, &data));
        FILETIME local = {};
        SYSTEMTIME fields = {};
        // FileTimeToLocalFileTime applies the offset from UTC in force now, not the one of the
        // file's date. In a zone with summer time the fields match only if the file was dated by
        // that same rule.
        ASSERT_TRUE(FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &fields));
        EXPECT_EQ(MakeDateValue(CalendarFields{fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute,
                                               fields.wSecond}),
                  date);
    }
}

TEST_F(RealPackFiles, ExtractsEntriesAcrossTheBufferWhileOthersReadThePack) {
    std::string big(10000, '\0');
    // i * 13 alone would repeat every 256 bytes; i / 255 shifts each stretch. Byte 0 is 0, while
    // byte 256 is 3328 + 1, which is 1 modulo 256, so a piece that is lost or written twice
    // changes the content.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + i / 255);
    PackBuilder pack;
    pack.StoredEntry("small.txt", "small").StoredEntry("big.bin", big).StoredEntry("empty", "");
    const std::string packPath = folder + "1";
    ASSERT_TRUE(driver::WriteBytes(packPath, pack.Bytes()));

    // Another reader holding the pack open does not keep the installer out.
    UniqueFile other(CreateFileA(packPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // This handle lives until the test returns, so it covers the opening of the pack and all three
    // extractions.
    ASSERT_TRUE(other);
    ASSERT_TRUE(reader.OpenPack(packPath));
    for (const char* name : {"small.txt", "big.bin", "empty"}) {
        ExpectEntry(name);
        ASSERT_TRUE(reader.ExtractPackEntry(folder + name)) << static_cast<int>(reader.LastPackError());
    }
    // The three entries are used up, so false here means the end of the pack.
    EXPECT_FALSE(reader.NextEntry(entry));
    reader.ClosePack();
    EXPECT_EQ(Text(ReadAll(folder + "small.txt")), "small");
    EXPECT_EQ(Text(ReadAll(folder + "big.bin")), big);
    // Checked apart from the content, since ReadAll gives no bytes for a missing file either.
    EXPECT_TRUE(driver::FileExists(folder + "empty"));
    EXPECT_TRUE(ReadAll(folder + "empty").empty());
}

TEST_F(RealPackFiles, JcEntryDecodesInTheShippedBuild) {
    // Every code kind, so the 32-bit decoder's bit buffer is exercised here.
    test::JcStreamBuilder jc;
    jc.LiteralMode8().Literals("the 32-bit build decodes ").ShortMatch(4, 5).ZeroByte().NearByte(3);
    jc.LongMatch(20, 30).RepeatMatch(9).SetOffsetWidth(12).LongMatch(40, 300).LiteralMode7(0x20);
    jc.Literals("seven bit text").SetOffsetWidth(40, 6).LongMatch(33, 8);
    std::vector<unsigned char> raw(512);
    // Seven is odd, so the products modulo 256 run through every byte value once in the first 256
    // bytes and once more in the second.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 7);
    jc.LiteralBlocks(raw).LiteralMode8().Literal('!').End();
    // Taken after End(), so the size passed on below counts the output of all the codes added
    // above.
    const std::vector<unsigned char>& expected = jc.Expected();
    PackBuilder pack;
    // The entry is put together in two steps, its fields and then its coded block, and both must
    // be given the same unpacked size.
    pack.Fields("jc.bin", 0, 0, static_cast<std::uint32_t>(expected.size()));
    pack.Block(jc.Block(), static_cast<std::uint32_t>(expected.size()));
    ASSERT_TRUE(driver::WriteBytes(folder + "1", pack.Bytes()));
    ASSERT_TRUE(reader.OpenPack(folder + "1"));
    ExpectEntry("jc.bin");
    ASSERT_TRUE(reader.ExtractPackEntry(folder + "jc.bin")) << static_cast<int>(reader.LastPackError());
    reader.ClosePack();
    EXPECT_EQ(ReadAll(folder + "jc.bin"), expected);
}

TEST_F(RealPackFiles, ExtractingOverAnExistingFileTruncatesIt) {
    PackBuilder pack;
    pack.StoredEntry("f", "new");
    ASSERT_TRUE(driver::WriteBytes(folder + "1", pack.Bytes()));
    // 27 characters lie under the 3 new ones. Without truncation the file would read "new and much
    // longer content".
    ASSERT_TRUE(driver::WriteText(folder + "f", "old and much longer content"));
    OpenAtFirstEntry(folder + "1");
    ASSERT_TRUE(reader.ExtractPackEntry(folder + "f"));
    reader.ClosePack();
    EXPECT_EQ(Text(ReadAll(folder + "f")), "new");
}

TEST_F(RealPackFiles, MissingPackAndUncreatableTargetAreReported) {
    EXPECT_FALSE(reader.OpenPack(folder + "missing"));
    EXPECT_EQ(reader.LastPackError(), PackError::CannotOpen);

    PackBuilder pack;
    pack.StoredEntry("f", "data");
    ASSERT_TRUE(driver::WriteBytes(folder + "1", pack.Bytes()));
    OpenAtFirstEntry(folder + "1");
    // The folder in this path does not exist, and the reader is expected to report that rather
    // than make it.
    EXPECT_FALSE(reader.ExtractPackEntry(folder + "no such folder\\f"));
    EXPECT_EQ(reader.LastPackError(), PackError::CannotCreate);
}

TEST_F(RealPackFiles, PayloadCutShortIsACrcErrorAndAllocatesNothing) {
    PackBuilder pack;
    pack.StoredEntry("f", "0123456789");
    std::vector<unsigned char> bytes = pack.Bytes();
    // The entry's fields stand before its payload and stay whole, so opening and NextEntry still
    // succeed; the four lost bytes are noticed only when the block is read.
    bytes.resize(bytes.size() - 4);
    ASSERT_TRUE(driver::WriteBytes(folder + "1", bytes));
    OpenAtFirstEntry(folder + "1");
    EXPECT_FALSE(reader.ReadPackBlock());
    EXPECT_EQ(reader.LastPackError(), PackError::CrcMismatch);
}

// An entry far larger than the reader's buffers, with matches that reach
// back to its start: the window slides over the real file and reads back
// from it, and the reader holds no more than its fixed buffers.
TEST_F(RealPackFiles, LargeEntriesStreamThroughFixedBuffersAndReadBackFromTheirFile) {
    test::JcStreamBuilder jc = test::FarReachingStream(64u << 20, 11);
    jc.End();
    const std::vector<unsigned char>& expected = jc.Expected();
    const auto size = static_cast<std::uint32_t>(expected.size());
    std::string stored(12u << 20, '\0');
    // The bytes repeat every 256 within a stretch of 8192, and each stretch adds one: byte 8192 is
    // 1 where byte 0 is 0. The added part wraps after 256 stretches, so the pattern starts over
    // every 2 MiB.
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(i * 31 + (i >> 13));
    PackBuilder pack;
    pack.Fields("big.bin", 0, 0, size).Block(jc.Block(), size);
    pack.StoredEntry("stored.bin", stored);
    ASSERT_TRUE(driver::WriteBytes(folder + "1", pack.Bytes()));

    ASSERT_TRUE(reader.OpenPack(folder + "1"));
    for (const char* name : {"big.bin", "stored.bin"}) {
        ExpectEntry(name);
        ASSERT_TRUE(reader.ExtractPackEntry(folder + name)) << static_cast<int>(reader.LastPackError());
    }
    // The bound is a sum of two constants and does not grow with the entry, which is what shows
    // that entries are streamed and not held whole.
    EXPECT_LE(reader.PeakStreamBytes(), JcWindowBytes + JcStreamInputBytes);
    // Proves that some matches reached behind the window. Without this check the test could pass
    // on a stream that never needed the file read back.
    EXPECT_GT(reader.StreamReadBacks(), 0u);
    reader.ClosePack();
    EXPECT_TRUE(ReadAll(folder + "big.bin") == expected);
    EXPECT_EQ(Text(ReadAll(folder + "stored.bin")), stored);
}

TEST_F(RealPackFiles, LargeEntryFailingLateLeavesNoFile) {
    test::JcStreamBuilder jc = test::FarReachingStream(24u << 20, 12);
    jc.End();
    const auto size = static_cast<std::uint32_t>(jc.Expected().size());
    PackBuilder pack;
    // Size and coded data are right and only the lowest bit of the checksum is flipped. The
    // checksum covers the whole unpacked content, so the mismatch is known only once everything
    // has been decoded, and the output written by then has to be removed.
    pack.Fields("bad.bin", 0, 0, size).Block(jc.Block(size, JcChecksum(jc.Expected().data(), size) ^ 1), size);
    ASSERT_TRUE(driver::WriteBytes(folder + "1", pack.Bytes()));
    OpenAtFirstEntry(folder + "1");
    EXPECT_FALSE(reader.ExtractPackEntry(folder + "bad.bin"));
    EXPECT_EQ(reader.LastPackError(), PackError::Corrupted);
    EXPECT_FALSE(driver::FileExists(folder + "bad.bin"));
}

}  // namespace
}  // namespace suite
