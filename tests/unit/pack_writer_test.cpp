/*
 * Checks that entries put into a pack come back unchanged through PackReader, and pins down the
 * byte layout, the choice between storing and compressing, the rules for names, dates and sizes,
 * and the reports on failure. Text, Compressible and Noise supply contents that behave differently
 * under compression. The fixture's Write helper creates a pack, adds the entries in order and
 * closes it; the fake file system it writes to is shared with the reader, so no disk is touched.
 * BuildPackEntry, PackStartBytes and PackEntryProblem are tested directly, without a pack file.
 */
#include "tools/pack_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "container/crc32.h"
#include "container/pack_format.h"
#include "container/pack_reader.h"
#include "tests/unit/fake_file_system.h"

namespace suite {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Repeats a short line whose number is the current length modulo 97, so the text varies a little
// but still shrinks well. The loop may run past n in the middle of a line; resize cuts the result
// to exactly n bytes.
Bytes Compressible(std::size_t n) {
    Bytes b;
    while (b.size() < n) {
        const std::string line = "line " + std::to_string(b.size() % 97) + " of the file\r\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    b.resize(n);
    return b;
}

// Gives the same bytes on every run, from a linear congruential generator with a fixed seed.
// Unsigned arithmetic wraps modulo 2^32. The shift by 23 takes bits 23 to 30 for each byte,
// because the low bits of such a generator repeat after short periods and could make the data
// compressible.
Bytes Noise(std::size_t n) {
    Bytes b(n);
    std::uint32_t x = 12345;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<unsigned char>(x >> 23);
    }
    return b;
}

struct Entry {
    PackEntryInfo info;
    Bytes data;
};

// GoogleTest builds a new fixture for each test, so each starts with an empty "pack" and its own
// disk space limit.
class PackWriterTest : public ::testing::Test {
protected:
    // The packs and the extracted files lie in the current folder.
    PackWriterTest() { files.AddFolder(files.currentFolder); }

    // Writes the entries into "pack" and returns the write results.
    std::vector<PackEntryResult> Write(const std::vector<Entry>& entries, PackWriteOptions options = {}) {
        std::vector<PackEntryResult> results;
        PackWriter writer(files);
        std::string error;
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and do not
        // compile in a function that returns one. After a failure the helper therefore goes on and
        // still returns one result per entry.
        EXPECT_TRUE(writer.Create("pack", error)) << error;
        for (const Entry& e : entries) {
            PackEntryResult r;
            EXPECT_TRUE(writer.Add(e.info, e.data.data(), e.data.size(), options, r, error)) << error;
            results.push_back(r);
        }
        // Closed here, so that callers can open "pack" for reading as soon as the helper returns.
        writer.Close();
        return results;
    }

    test::FakeFileSystem files;
};

// What the writer wrote, the installer's reader reads back: the fields and
// every file's bytes, in order, then the end of the pack.
TEST_F(PackWriterTest, ReaderGetsEveryEntryBack) {
    // The four cases cover plain text, a negative date with a large compressible file in a
    // subfolder, the highest date with noise two folders deep, and the lowest date with no data at
    // all.
    const std::vector<Entry> entries = {
        {{"readme.txt", 0x12345678, 0x20}, Text("Hello, world.\r\n")},
        {{"sub\\big.txt", -86400, 0x21}, Compressible(50000)},
        {{"sub\\deeper\\noise.bin", 0x7FFFFFFF, 0x01}, Noise(3000)},
        {{"empty", std::numeric_limits<std::int32_t>::min(), 0x80}, {}},
    };
    Write(entries);

    PackReader reader(files);
    ASSERT_TRUE(reader.OpenPack("pack"));
    for (const Entry& e : entries) {
        // Names the entry in every failure message of this round.
        SCOPED_TRACE(e.info.name);
        PackEntry read;
        ASSERT_TRUE(reader.NextEntry(read));
        EXPECT_EQ(read.name, e.info.name);
        // The cast brings the date back to its signed form, so that -86400 compares equal even if
        // the reader holds the 32 bits unsigned.
        EXPECT_EQ(static_cast<std::int32_t>(read.date), e.info.date);
        EXPECT_EQ(read.attributes, e.info.attributes);
        EXPECT_EQ(read.size, e.data.size());
        // Each file is extracted to the same "out", so a short file must fully replace a longer
        // one: after 50000 bytes come 3000, then 0.
        ASSERT_TRUE(reader.ExtractPackEntry("out")) << static_cast<int>(reader.LastPackError());
        const std::string out = files.Bytes("out");
        EXPECT_TRUE(Bytes(out.begin(), out.end()) == e.data);
    }
    PackEntry after;
    EXPECT_FALSE(reader.NextEntry(after));
    reader.ClosePack();
}

TEST_F(PackWriterTest, StoresWhatWouldNotShrinkAndCompressesTheRest) {
    const Bytes text = Compressible(20000);
    const std::vector<Entry> entries = {
        {{"text", 0, 0x20}, text},
        {{"noise", 0, 0x20}, Noise(5000)},
        {{"two", 0, 0x20}, Text("ab")},   // a JC block has 14 bytes at least
        {{"empty", 0, 0x20}, {}},
    };
    const std::vector<PackEntryResult> r = Write(entries);
    EXPECT_EQ(r[0].storage, PackStorage::Jc);
    // A quarter of 20000 is 5000 bytes, a loose bound that shows real compression without fixing
    // the exact packed size.
    EXPECT_LT(r[0].packedSize, text.size() / 4);
    EXPECT_EQ(r[1].storage, PackStorage::Stored);
    EXPECT_EQ(r[1].packedSize, 5000u);
    EXPECT_EQ(r[2].storage, PackStorage::Stored);
    EXPECT_EQ(r[2].packedSize, 2u);
    EXPECT_EQ(r[3].storage, PackStorage::Empty);
    EXPECT_EQ(r[3].packedSize, 0u);

    // The same text that was compressed above is stored here because of the second option, so its
    // packed size equals its full 20000 bytes.
    const std::vector<PackEntryResult> stored = Write({entries[0]}, PackWriteOptions{9, true});
    EXPECT_EQ(stored[0].storage, PackStorage::Stored);
    EXPECT_EQ(stored[0].packedSize, text.size());
}

// The layout byte for byte: fields in upper-case hexadecimal ended by CR LF,
// then the block header; an empty file has packed size 0, no CRC and no
// payload.
TEST_F(PackWriterTest, LaysOutFieldsAndBlockHeaders) {
    Bytes entry;
    PackEntryResult r;
    std::string error;
    const Bytes data = Text("xyz");
    // The date -2 is written as its 32-bit two's complement, FFFFFFFE. The attributes become 2A
    // and the size 3, without leading zeros.
    ASSERT_TRUE(BuildPackEntry({"a\\b.txt", -2, 0x2A}, data.data(), data.size(), {}, entry, r, error)) << error;
    const std::string fields = "a\\b.txt\r\nFFFFFFFE\r\n2A\r\n3\r\n";
    // Must stop the test on a mismatch, as the lines below read the header at a fixed offset. The
    // fields take 9 + 10 + 4 + 3 = 26 bytes, followed by the header and the 3 bytes of data, which
    // are stored as they are.
    ASSERT_EQ(entry.size(), fields.size() + PackBlockHeaderSize + 3);
    EXPECT_EQ(std::string(entry.begin(), entry.begin() + fields.size()), fields);
    const unsigned char* header = entry.data() + fields.size();
    EXPECT_TRUE(HasPackBlockMagic(header));
    const PackBlockHeader h = LoadPackBlockHeader(header);
    EXPECT_EQ(h.packedSize, 3u);
    EXPECT_EQ(h.unpackedSize, 3u);
    EXPECT_EQ(h.crc, Crc32(data.data(), data.size()));

    // Passes the entry buffer that still holds the first result; the exact size check below shows
    // that it is replaced, not appended to. A null data pointer is accepted together with size 0.
    ASSERT_TRUE(BuildPackEntry({"e", 0, 0}, nullptr, 0, {}, entry, r, error)) << error;
    const std::string emptyFields = "e\r\n0\r\n0\r\n0\r\n";
    ASSERT_EQ(entry.size(), emptyFields.size() + PackBlockHeaderSize);
    const PackBlockHeader e = LoadPackBlockHeader(entry.data() + emptyFields.size());
    EXPECT_EQ(e.packedSize, 0u);
    EXPECT_EQ(e.unpackedSize, 0u);
    EXPECT_EQ(e.crc, 0u);

    const Bytes start = PackStartBytes();
    EXPECT_EQ(std::string(start.begin(), start.end()), "PackContainer\r\n");
}

TEST(PackEntryProblem, RefusesWhatThePackOrTheInstallerCannotTake) {
    // Held in 64 bits so that lowest - 1 and highest + 1 in the table are real values just outside
    // the 32-bit range instead of overflowing.
    const std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    // The accepted rows sit on the limits: the lowest and highest date, and 0xFFFFFFFF as the
    // largest size, one below the refused 2^32. The name with a NUL is built with an explicit
    // length, as it would otherwise end after "a".
    struct Case {
        std::string name;
        std::int64_t date;
        std::uint64_t size;
        const char* expect;   // part of the message, or nullptr when accepted
    } cases[] = {
        {"file.txt", 0, 0, nullptr},
        {"sub\\file.txt", lowest, 1, nullptr},
        {"a b\\c.d.e", highest, 0xFFFFFFFFu, nullptr},
        {"a\rb", 0, 0, "CR, LF or NUL"},
        {"a\nb", 0, 0, "CR, LF or NUL"},
        {std::string("a\0b", 3), 0, 0, "CR, LF or NUL"},
        {"", 0, 0, "refuses this name"},
        {"\\rooted", 0, 0, "refuses this name"},
        {"\\\\server\\share", 0, 0, "refuses this name"},
        {"\\\\?\\C:\\x", 0, 0, "refuses this name"},
        {"\\??\\C:\\x", 0, 0, "refuses this name"},
        {"C:x", 0, 0, "refuses this name"},
        {"a:stream", 0, 0, "refuses this name"},
        {"a/b", 0, 0, "refuses this name"},
        {"a\\\\b", 0, 0, "refuses this name"},
        {"trailing\\", 0, 0, "refuses this name"},
        {".", 0, 0, "refuses this name"},
        {"x\\..\\..\\y", 0, 0, "refuses this name"},
        {"dot.", 0, 0, "refuses this name"},
        {"space ", 0, 0, "refuses this name"},
        {"CON", 0, 0, "refuses this name"},
        {"sub\\nul.txt", 0, 0, "refuses this name"},
        {"com1", 0, 0, "refuses this name"},
        {"LPT9.log", 0, 0, "refuses this name"},
        {"a*b", 0, 0, "refuses this name"},
        {"tab\there", 0, 0, "refuses this name"},
        {"old", lowest - 1, 0, "date lies outside"},
        {"new", highest + 1, 0, "date lies outside"},
        {"huge", 0, std::uint64_t{1} << 32, "below 4 GiB"},
    };
    for (const Case& c : cases) {
        const std::string problem = PackEntryProblem({c.name, c.date, 0x20}, c.size);
        if (c.expect == nullptr) {
            // An empty text means that there is no problem.
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_NE(problem.find(c.expect), std::string::npos) << c.name << ": " << problem;
        }
    }
}

TEST_F(PackWriterTest, RefusedEntryWritesNothing) {
    PackWriter writer(files);
    std::string error;
    ASSERT_TRUE(writer.Create("pack", error));
    // Measured after Create, so what Create itself wrote does not count as a change.
    const std::size_t before = files.Bytes("pack").size();
    PackEntryResult r;
    const Bytes data = Text("x");
    EXPECT_FALSE(writer.Add({"..\\evil", 0, 0}, data.data(), data.size(), {}, r, error));
    // The message has to name the refused entry, so that a user can find it among many.
    EXPECT_NE(error.find("..\\evil"), std::string::npos) << error;
    EXPECT_EQ(files.Bytes("pack").size(), before);
}

TEST_F(PackWriterTest, FullDiskIsAnError) {
    // Set before Create, which must still succeed with 100 bytes free; the start of a pack is only
    // 15 bytes long. The 1000 bytes of noise then do not fit.
    files.spaceLeft = 100;
    PackWriter writer(files);
    std::string error;
    ASSERT_TRUE(writer.Create("pack", error));
    PackEntryResult r;
    const Bytes data = Noise(1000);
    EXPECT_FALSE(writer.Add({"f", 0, 0}, data.data(), data.size(), {}, r, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
}  // namespace suite
