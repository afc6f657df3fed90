/*
 * Tests the pack reader on packs assembled in memory and held by a fake file system, which also
 * plays the faulty or full disk. Put stores a pack, OpenAndReadFields opens it and reads an
 * entry's fields, and one more call uses up the entry's block by extracting, reading, skipping or
 * passing it. This order matters because the next entry's fields start where the block ends. A
 * block with equal packed and unpacked sizes counts as stored; with different sizes it must be a
 * JC stream, unless its packed size is 0. The tests then compare the error, the fields and the
 * files left behind.
 */
#include "container/pack_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/unit/fake_file_system.h"
#include "tests/unit/jc_stream_builder.h"
#include "tests/unit/pack_builder.h"

namespace suite {
namespace {

using test::JcStreamBuilder;
using test::FakeFileSystem;
using test::PackBuilder;
using Bytes = std::vector<unsigned char>;

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Gives each test its own empty disk and a reader on it. Loops inside a test share both, so they
// close the pack and replace it before the next round.
class PackReaderTest : public ::testing::Test {
protected:
    // Packs go by the name "1" unless a test needs a second one. Storing under a name again
    // replaces the earlier pack.
    void Put(const Bytes& pack, const std::string& name = "1") {
        files.AddFile(name, std::string(pack.begin(), pack.end()));
    }

    // Opens pack "1" and reads one entry's four fields.
    void OpenAndReadFields(const std::string& expectedName) {
        // A failed ASSERT here leaves only this helper, not the test that called it, so the checks
        // after the call still run and may fail as well.
        ASSERT_TRUE(reader.OpenPack("1")) << static_cast<int>(reader.LastPackError());
        ReadFields(expectedName);
    }

    // Copies the numbers into the fixture for the test to compare. It does not touch the block,
    // which must be used up before the next call.
    void ReadFields(const std::string& expectedName) {
        PackEntry entry;
        EXPECT_TRUE(reader.NextEntry(entry)) << expectedName;
        EXPECT_EQ(entry.name, expectedName);
        date = entry.date;
        attributes = entry.attributes;
        size = entry.size;
    }

    // True at the end of the pack: the next name field is empty.
    bool AtEnd() {
        // If there is an entry after all, its fields are consumed by this call, so use it only
        // where the end is expected. It is also true when no pack is open.
        PackEntry entry;
        return !reader.NextEntry(entry);
    }

    std::string Output(const std::string& name) { return files.Bytes(name); }
    Bytes OutputBytes(const std::string& name) {
        const std::string b = files.Bytes(name);
        return Bytes(b.begin(), b.end());
    }
    // The files on the disk, the packs among them.
    std::size_t FileCount() const {
        std::size_t count = 0;
        // AllPaths may name directories too, so only paths that are files are counted.
        for (const std::string& path : files.AllPaths()) count += files.IsFile(path) ? 1 : 0;
        return count;
    }

    // Must stay declared before the reader: members are built in this order and destroyed in
    // reverse, so the disk exists for as long as the reader uses it.
    FakeFileSystem files;
    PackReader reader{files};
    // The last fields read by ReadFields; zero until then.
    std::uint32_t date = 0, attributes = 0, size = 0;
};

TEST_F(PackReaderTest, MagicLineMayEndWithCrLfLfOrNul) {
    // The NUL is built by count because a "\0" literal converted to a string would come out empty.
    for (const std::string& terminator : {std::string("\r\n"), std::string("\n"), std::string("\r"), std::string(1, '\0')}) {
        PackBuilder pack(std::string(PackMagic) + terminator);
        pack.StoredEntry("a.txt", "alpha");
        Put(pack.Bytes());
        ASSERT_TRUE(reader.OpenPack("1"));
        EXPECT_EQ(reader.LastPackError(), PackError::None);
        // Reading the first name whole shows that the terminator was taken completely and that
        // nothing of the name went with it.
        ReadFields("a.txt");
        ASSERT_TRUE(reader.ExtractPackEntry("out"));
        EXPECT_EQ(Output("out"), "alpha");
        reader.ClosePack();
    }
}

TEST_F(PackReaderTest, MagicAloneAtTheEndOfTheFileOpensAnEmptyPack) {
    // The end of the file serves as the terminator here, and a pack without entries is no error.
    Put(FromText("PackContainer"));
    ASSERT_TRUE(reader.OpenPack("1"));
    EXPECT_TRUE(AtEnd());
    EXPECT_EQ(reader.LastPackError(), PackError::None);
}

TEST_F(PackReaderTest, OtherFirstTextIsCorruptAndClosesThePack) {
    // The text must match exactly: one character more, other letter case, an empty line before it,
    // an empty file and a mere beginning are all refused.
    for (const char* first : {"PackContainer2\r\n", "packcontainer\r\n", "\r\nPackContainer\r\n", "", "Pack"}) {
        Put(FromText(first));
        EXPECT_FALSE(reader.OpenPack("1")) << first;
        EXPECT_EQ(reader.LastPackError(), PackError::Corrupted) << first;
        // A refused pack must not stay open, or each wrong file tried would hold a handle.
        EXPECT_EQ(files.openFiles, 0);
        EXPECT_TRUE(AtEnd());
    }
}

TEST_F(PackReaderTest, MissingPackCannotBeOpened) {
    EXPECT_FALSE(reader.OpenPack("7"));
    EXPECT_EQ(reader.LastPackError(), PackError::CannotOpen);
    // This pack exists but cannot be read, which must give the same error as one that is not
    // there.
    Put(PackBuilder().Bytes(), "8");
    files.MakeUnreadable("8");
    EXPECT_FALSE(reader.OpenPack("8"));
    EXPECT_EQ(reader.LastPackError(), PackError::CannotOpen);
}

TEST_F(PackReaderTest, SizeFieldTerminatorIsConsumedWholeBeforeTheBlock) {
    // Any two of these characters in a row count as one terminator, not just CR LF. The last
    // string needs its length given, since it contains a NUL.
    const std::string terminators[] = {"\r\n", "\n", "\r", std::string(1, '\0'), "\n\r", "\r\r", std::string("\n\0", 2)};
    for (const std::string& terminator : terminators) {
        PackBuilder pack;
        // The block header follows the size field directly, so one terminator byte left over would
        // shift the header and make the block unreadable.
        pack.Fields("dir\\file.bin", 0x4A3C9E00, 0x21, 6, terminator).Block(FromText("abcdef"), 6);
        pack.Fields("second", 1, 2, 3, terminator).Block(FromText("xyz"), 3);
        Put(pack.Bytes());
        OpenAndReadFields("dir\\file.bin");
        EXPECT_EQ(date, 0x4A3C9E00u);
        EXPECT_EQ(attributes, 0x21u);
        EXPECT_EQ(size, 6u);
        ASSERT_TRUE(reader.ExtractPackEntry("out")) << static_cast<int>(reader.LastPackError());
        EXPECT_EQ(Output("out"), "abcdef");
        // The second entry shows that the position is still right after a block, where an error of
        // one byte would spoil the name.
        ReadFields("second");
        ASSERT_TRUE(reader.ExtractPackEntry("out2"));
        EXPECT_EQ(Output("out2"), "xyz");
        EXPECT_TRUE(AtEnd());
        reader.ClosePack();
    }
}

// The number fields are read as the installer reads hexadecimal; the end
// of the pack leaves no entry behind.
TEST_F(PackReaderTest, NextEntryReadsTheFourFieldsOnceAndStopsAtTheEnd) {
    PackBuilder pack;
    // Blanks and the dollar sign around the digits add nothing, and small letters count as hex
    // digits. The G in 1G takes a digit's place with the value 0, giving 0x10, and the empty size
    // field reads as 0.
    pack.Text("sub\\a.txt\r\n $ 4a3c9e00 \r\n1G\r\n\r\n").Block(Bytes{}, 0);
    pack.Text("b\r\n1\r\n2\r\n3\r\n").Block(FromText("xyz"), 3);
    Put(pack.Bytes());
    ASSERT_TRUE(reader.OpenPack("1"));
    PackEntry entry;
    ASSERT_TRUE(reader.NextEntry(entry));
    EXPECT_EQ(entry.name, "sub\\a.txt");
    EXPECT_EQ(entry.date, 0x4A3C9E00u);
    EXPECT_EQ(entry.attributes, 0x10u);
    EXPECT_EQ(entry.size, 0u);
    ASSERT_TRUE(reader.ExtractPackEntry("a"));
    ASSERT_TRUE(reader.NextEntry(entry));
    EXPECT_EQ(entry.name, "b");
    EXPECT_EQ(entry.size, 3u);
    ASSERT_TRUE(reader.SkipPackBlock());
    EXPECT_FALSE(reader.NextEntry(entry));
    // The entry passed in still held "b" and 3, so these checks show that it is cleared at the end
    // and no old values are left for a caller to use.
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.size, 0u);
    reader.ClosePack();
    EXPECT_FALSE(reader.NextEntry(entry));
}

TEST_F(PackReaderTest, TerminatorAcrossTheBufferEdgeIsStillOneTerminator) {
    // Place CR as the buffer's last byte with LF, or the next field, after it.
    const std::size_t magicLine = std::string(PackMagic).size() + 2;
    // With an LF the reader must drop it after the refill; without one it must keep the byte it
    // looked at, which is the 1 of the date.
    for (bool lfAfter : {true, false}) {
        // The name is the buffer size less 16, so the CR after it lands at offset 15 + size - 16 =
        // size - 1, the buffer's last byte.
        std::string name(PackFileBufferSize - magicLine - 1, 'n');
        PackBuilder pack;
        pack.Text(name + (lfAfter ? "\r\n" : "\r") + "1\r\n2\r\n3\r\n").Block(FromText("abc"), 3);
        Put(pack.Bytes());
        OpenAndReadFields(name);
        EXPECT_EQ(date, 1u);
        EXPECT_EQ(size, 3u);
        ASSERT_TRUE(reader.ExtractPackEntry("out"));
        EXPECT_EQ(Output("out"), "abc");
        reader.ClosePack();
    }
}

TEST_F(PackReaderTest, ReadsPiecewiseThroughTheBuffer) {
    // Text fields refill from short platform reads; payloads are whole.
    files.readPiece = 5;
    PackBuilder pack;
    pack.StoredEntry("one", "first").StoredEntry("two", "second");
    Put(pack.Bytes());
    // At 5 bytes a read, the 15-byte magic line alone takes three reads, and names and terminators
    // are split across refills as well.
    OpenAndReadFields("one");
    files.readPiece = 0;
    ASSERT_TRUE(reader.ExtractPackEntry("a"));
    files.readPiece = 3;
    ReadFields("two");
    files.readPiece = 0;
    ASSERT_TRUE(reader.ExtractPackEntry("b"));
    EXPECT_EQ(Output("a"), "first");
    EXPECT_EQ(Output("b"), "second");
}

TEST_F(PackReaderTest, LargePayloadIsReadPartlyFromTheBufferAndPartlyStraight) {
    // More than three buffers long and not a multiple of one, so the payload begins among the
    // bytes already buffered and ends in a partial read.
    std::string big(3 * PackFileBufferSize + 123, '\0');
    // i * 31 alone repeats after 256 bytes, which could hide a block read twice or left out.
    // Adding i / 97 makes such a shift visible.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + i / 97);
    PackBuilder pack;
    pack.StoredEntry("big", big).StoredEntry("after", "tail");
    Put(pack.Bytes());
    OpenAndReadFields("big");
    ASSERT_TRUE(reader.ExtractPackEntry("big"));
    EXPECT_EQ(Output("big"), big);
    ReadFields("after");
    ASSERT_TRUE(reader.ExtractPackEntry("after"));
    EXPECT_EQ(Output("after"), "tail");
}

TEST_F(PackReaderTest, PackedSizeZeroMakesAnEmptyFileWithoutCrc) {
    PackBuilder pack;
    // The unpacked size 77 and the CRC are deliberately wrong: with nothing packed, neither may be
    // looked at.
    pack.Fields("empty", 0, 0, 0).Block({}, 0, 77, 0xDEADBEEF).StoredEntry("next", "n");
    Put(pack.Bytes());
    OpenAndReadFields("empty");
    // A file already at the target must end up empty, not keep its old content.
    files.AddFile("empty", "old content");
    ASSERT_TRUE(reader.ExtractPackEntry("empty"));
    EXPECT_EQ(reader.LastPackError(), PackError::None);
    EXPECT_EQ(reader.EntrySize(), 0u);
    EXPECT_EQ(Output("empty"), "");
    ReadFields("next");
    EXPECT_TRUE(reader.ExtractPackEntry("next"));
}

TEST_F(PackReaderTest, StoredPayloadIsCopiedEvenWhenItLooksLikeAJcBlock) {
    JcStreamBuilder jc;
    jc.LiteralMode8().Literals("decoded!").End();
    Bytes looksJc = jc.Block();
    // The size field and both block sizes are the JC block's own length, which makes the entry a
    // stored one. The reader must choose by the sizes and not by the first payload bytes.
    PackBuilder pack;
    pack.Fields("x", 0, 0, static_cast<std::uint32_t>(looksJc.size()));
    pack.Block(looksJc, static_cast<std::uint32_t>(looksJc.size()));
    Put(pack.Bytes());
    OpenAndReadFields("x");
    ASSERT_TRUE(reader.ExtractPackEntry("x"));
    EXPECT_EQ(OutputBytes("x"), looksJc);
}

TEST_F(PackReaderTest, JcPayloadIsDecoded) {
    JcStreamBuilder jc;
    // Uses literals, matches and a zero byte, so the output depends on earlier output and not just
    // on copied input.
    jc.LiteralMode8().Literals("abc").ShortMatch(3, 5).ShortMatch(8, 5).ZeroByte().End();
    Bytes block = jc.Block();
    const Bytes& expected = jc.Expected();
    PackBuilder pack;
    pack.Fields("jc", 0, 0, static_cast<std::uint32_t>(expected.size()));
    pack.Block(block, static_cast<std::uint32_t>(expected.size()));
    Put(pack.Bytes());
    OpenAndReadFields("jc");
    ASSERT_TRUE(reader.ExtractPackEntry("jc"));
    EXPECT_EQ(OutputBytes("jc"), expected);
    // The header keeps the packed size although the entry was decoded, so the two sizes must
    // differ here.
    EXPECT_EQ(reader.LastBlockHeader().packedSize, block.size());
    EXPECT_EQ(reader.LastBlockHeader().unpackedSize, expected.size());
}

// Each damaged entry, extracted, read whole or skipped, fails with its error
// (and the JC decoder's reason, where the CRC holds), and an extraction
// leaves no file.
TEST_F(PackReaderTest, DamagedEntriesFailWithTheirError) {
    // The text is 12 bytes long, the size used in the cases below.
    JcStreamBuilder jc;
    jc.LiteralMode8().Literals("hello, hello").End();
    Bytes good = jc.Block();

    // Damage made before the pack is built is covered by the CRC, which is taken over the damaged
    // payload. It therefore gets past the CRC and must be caught by the JC decoder.
    Bytes badChecksum = jc.Block(12, JcChecksum(jc.Expected().data(), 12) ^ 0x100);
    Bytes shortStream = jc.Block(13, 0);           // decodes 12 of 13 bytes
    Bytes notJc = good;
    notJc[0] = 'X';

    // Puts the same size in the field and in the block header, so a failure comes from the block
    // and not from sizes that disagree.
    auto entry = [](const Bytes& payload, std::uint32_t unpacked) {
        PackBuilder p;
        p.Fields("f", 0, 0, unpacked).Block(payload, unpacked);
        return p.Bytes();
    };
    // Takes bytes off the end. Payload and header are 10 + 16 bytes there, so dropping 3 shortens
    // the payload, 15 leaves 11 header bytes and 26 leaves no header.
    auto cut = [](Bytes bytes, std::size_t drop) {
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    // Claims far more payload than the 3 bytes that follow. 0xFFFFFFF0 plus the 16-byte header
    // wraps to 0 in 32 bits, and 0x7FFFFFF0 plus 16 is one more than a signed 32-bit number can
    // hold.
    auto huge = [](std::uint32_t packedSize) {
        PackBuilder p;
        p.Fields("f", 0, 0, 3).Block(FromText("abc"), packedSize, 3, 0);
        return p.Bytes();
    };
    Bytes flipped = entry(FromText("stored text"), 11);
    // Changed after the CRC was taken, so the CRC must notice it; the same goes for flippedJc
    // below.
    flipped.back() ^= 0x04;
    Bytes flippedJc = entry(good, 12);
    flippedJc[flippedJc.size() - 7] ^= 0x80;
    Bytes wrongMagic = entry(FromText("abc"), 3);
    // Steps back over 3 payload bytes and 16 header bytes to the first byte of the block's magic.
    wrongMagic[wrongMagic.size() - 3 - 16] = 'P';

    // A payload that ends early counts as a CRC mismatch, while a short header is corrupt. A block
    // with a payload but an unpacked size of 0 has an error of its own, OutOfMemory.
    struct Case {
        const char* what;
        Bytes pack;
        PackError error;
        JcError jc = JcError::None;
    } cases[] = {
        {"flipped stored byte", flipped, PackError::CrcMismatch},
        {"flipped jc byte", flippedJc, PackError::CrcMismatch},
        {"payload cut short", cut(entry(FromText("0123456789"), 10), 3), PackError::CrcMismatch},
        {"jc payload cut short", cut(entry(good, 12), 1), PackError::CrcMismatch},
        {"packed size far past the end", huge(0xFFFFFFF0), PackError::CrcMismatch},
        {"packed size of 2 GiB", huge(0x7FFFFFF0), PackError::CrcMismatch},
        {"header cut short", cut(entry(FromText("0123456789"), 10), 10 + 5), PackError::Corrupted},
        {"no header at all", cut(entry(FromText("0123456789"), 10), 10 + 16), PackError::Corrupted},
        {"wrong block magic", wrongMagic, PackError::Corrupted},
        {"jc checksum fails", entry(badChecksum, 12), PackError::Corrupted, JcError::ChecksumMismatch},
        {"jc decodes short", entry(shortStream, 13), PackError::Corrupted, JcError::SizeMismatch},
        {"jc size disagrees with the entry", entry(good, 20), PackError::Corrupted},
        {"neither stored nor jc", entry(notJc, 12), PackError::Corrupted, JcError::WrongMagic},
        {"unpacked size 0 with a payload", entry(FromText("abc"), 0), PackError::OutOfMemory},
    };
    enum Mode { Extract, ReadWhole, Skip };
    for (Case& c : cases) {
        for (Mode mode : {Extract, ReadWhole, Skip}) {
            Put(c.pack);
            OpenAndReadFields("f");
            bool ok = mode == Extract ? reader.ExtractPackEntry("out")
                      : mode == ReadWhole ? reader.ReadPackBlock()
                                          : reader.SkipPackBlock();
            EXPECT_FALSE(ok) << c.what << " " << mode;
            EXPECT_EQ(reader.LastPackError(), c.error) << c.what << " " << mode;
            // Where the CRC fails, no particular JC reason is promised, so it is left open.
            if (c.error != PackError::CrcMismatch) {
                EXPECT_EQ(reader.LastJcError(), c.jc) << c.what << " " << mode;
            }
            // A failed block must not leave a size behind that a caller could add to its count.
            EXPECT_EQ(reader.EntrySize(), 0u) << c.what;
            EXPECT_FALSE(files.Exists("out")) << c.what;
            // The one open file is the pack, so the target was closed before it was removed.
            EXPECT_EQ(files.openFiles, 1) << c.what;
            reader.ClosePack();
        }
    }
}

// An entry's size field is what the installation counts and compares, so
// it must be the size its block gives: a stored block's length, a JC
// block's decoded size, 0 for an empty block. Extracted, read whole or
// skipped, a field that tells another size is a damaged entry, and the file
// already at the target is not touched; a CRC that fails still speaks first.
// A listing passes over such an entry.
TEST_F(PackReaderTest, AnEntryWhoseSizeFieldIsNotItsBlocksSizeIsCorrupt) {
    JcStreamBuilder jc;
    jc.LiteralMode8().Literals("hello, ").LongMatch(7, 4000).End();
    const Bytes jcBlock = jc.Block();
    const auto decoded = static_cast<std::uint32_t>(jc.Expected().size());
    // The sizes must differ for the block to be taken as JC, and the case that puts the packed
    // size in the field needs them to differ too.
    ASSERT_LT(jcBlock.size(), decoded);

    // Unlike the entry builder above, this one sets the size field apart from the block's unpacked
    // size, and adds a second entry to show where the reader stands after a pass.
    auto entry = [](std::uint32_t field, const Bytes& payload, std::uint32_t unpacked) {
        PackBuilder p;
        p.Fields("f", 0, 0, field).Block(payload, unpacked).StoredEntry("next", "n");
        return p.Bytes();
    };
    Bytes flipped = entry(5, FromText("stored text"), 11);
    // The empty magic line makes the inner builder hold nothing but the last entry, so its length
    // leads back to the end of the first payload and the 1 to its last byte.
    flipped[flipped.size() - PackBuilder("").StoredEntry("next", "n").Bytes().size() - 1] ^= 0x04;
    PackBuilder emptyBlock;
    // Field and header agree on 5, yet nothing is packed. The entry's size is then 0, so the field
    // is still wrong.
    emptyBlock.Fields("f", 0, 0, 5).Block({}, 0, 5, 0).StoredEntry("next", "n");

    struct Case {
        const char* what;
        Bytes pack;
        PackError error;
    } cases[] = {
        {"stored, field one short", entry(10, FromText("stored text"), 11), PackError::Corrupted},
        {"stored, field one long", entry(12, FromText("stored text"), 11), PackError::Corrupted},
        {"stored, field 0", entry(0, FromText("stored text"), 11), PackError::Corrupted},
        {"jc, field of the packed size", entry(static_cast<std::uint32_t>(jcBlock.size()), jcBlock, decoded),
         PackError::Corrupted},
        {"jc, field of 1", entry(1, jcBlock, decoded), PackError::Corrupted},
        {"jc, field one long", entry(decoded + 1, jcBlock, decoded), PackError::Corrupted},
        {"empty block, field 5", emptyBlock.Bytes(), PackError::Corrupted},
        {"stored, field short and a byte flipped", flipped, PackError::CrcMismatch},
    };
    enum Mode { Extract, ReadWhole, Skip, Pass };
    for (const Case& c : cases) {
        for (Mode mode : {Extract, ReadWhole, Skip, Pass}) {
            Put(c.pack);
            // Put in place anew for each mode, so a target that was emptied or deleted before the
            // size was checked would show.
            files.AddFile("out", "earlier");
            OpenAndReadFields("f");
            const bool ok = mode == Extract     ? reader.ExtractPackEntry("out")
                            : mode == ReadWhole ? reader.ReadPackBlock()
                            : mode == Skip      ? reader.SkipPackBlock()
                                                : reader.PassPackBlock();
            // Passing does not compare the sizes, so it succeeds and must leave the reader at the
            // next entry's fields.
            if (mode == Pass) {
                EXPECT_TRUE(ok) << c.what;
                ReadFields("next");
            } else {
                EXPECT_FALSE(ok) << c.what << " " << mode;
                EXPECT_EQ(reader.LastPackError(), c.error) << c.what << " " << mode;
                EXPECT_EQ(reader.EntrySize(), 0u) << c.what << " " << mode;
            }
            EXPECT_EQ(Output("out"), "earlier") << c.what << " " << mode;
            reader.ClosePack();
        }
    }

    // The same blocks under a field that tells their size pass.
    for (const Bytes& pack : {entry(11, FromText("stored text"), 11), entry(decoded, jcBlock, decoded),
                              PackBuilder().Fields("f", 0, 0, 0).Block({}, 0, 5, 0).Bytes()}) {
        for (Mode mode : {Extract, ReadWhole, Skip}) {
            Put(pack);
            OpenAndReadFields("f");
            EXPECT_TRUE(mode == Extract     ? reader.ExtractPackEntry("out")
                        : mode == ReadWhole ? reader.ReadPackBlock()
                                            : reader.SkipPackBlock())
                << mode << " " << static_cast<int>(reader.LastPackError());
            reader.ClosePack();
        }
    }
}

// A listing passes over blocks without checking them: only a header that
// is not there or a payload that runs past the end of the pack stop it.
TEST_F(PackReaderTest, PassingOverABlockChecksOnlyItsHeaderAndLength) {
    auto entry = [](const Bytes& payload, std::uint32_t unpacked) {
        PackBuilder p;
        p.Fields("f", 0, 0, unpacked).Block(payload, unpacked).StoredEntry("next", "n");
        return p.Bytes();
    };
    // The length of the entry that follows, needed to count back to the first one's payload.
    const std::size_t next = PackBuilder("").StoredEntry("next", "n").Bytes().size();
    Bytes flipped = entry(FromText("0123456789"), 10);
    flipped[flipped.size() - next - 1] ^= 0x04;
    // 10 packed bytes said to unpack to 99 are neither stored nor a JC stream, which passing must
    // not care about.
    Bytes notJc = entry(FromText("0123456789"), 99);
    Bytes cutPayload = entry(FromText("0123456789"), 10);
    // Removes the next entry and 3 payload bytes, so 7 of the promised 10 are left and the payload
    // runs past the end.
    cutPayload.resize(cutPayload.size() - next - 3);
    Bytes cutHeader = cutPayload;
    // Takes off the 7 payload bytes still there and 5 of the header, leaving 11 of its 16 bytes.
    cutHeader.resize(cutHeader.size() - 7 - 5);
    Bytes wrongMagic = entry(FromText("abc"), 3);
    wrongMagic[wrongMagic.size() - next - 3 - 16] = 'P';
    struct Case {
        const char* what;
        Bytes pack;
        PackError error;
    } cases[] = {
        {"flipped byte", flipped, PackError::None},
        {"neither stored nor jc", notJc, PackError::None},
        {"payload cut short", cutPayload, PackError::CrcMismatch},
        {"header cut short", cutHeader, PackError::Corrupted},
        {"wrong block magic", wrongMagic, PackError::Corrupted},
    };
    for (const Case& c : cases) {
        Put(c.pack);
        OpenAndReadFields("f");
        EXPECT_EQ(reader.PassPackBlock(), c.error == PackError::None) << c.what;
        EXPECT_EQ(reader.LastPackError(), c.error) << c.what;
        if (c.error == PackError::None) {
            // The next fields can be read only if the pass moved on by exactly the packed size.
            ReadFields("next");
            EXPECT_TRUE(reader.PassPackBlock()) << c.what;
            EXPECT_EQ(reader.LastBlockHeader().packedSize, 1u) << c.what;
        }
        // The pack itself is the one file counted, so passing made none.
        EXPECT_EQ(FileCount(), 1u) << c.what;
        reader.ClosePack();
    }
}

TEST_F(PackReaderTest, PackEndingAfterACompleteEntryEndsQuietly) {
    PackBuilder pack;
    pack.StoredEntry("only", "data");
    Put(pack.Bytes());
    OpenAndReadFields("only");
    ASSERT_TRUE(reader.ReadPackBlock());
    // The pack ends right after a payload, with no empty field to mark it, and that is not an
    // error.
    EXPECT_TRUE(AtEnd());
    EXPECT_EQ(reader.LastPackError(), PackError::None);
}

TEST_F(PackReaderTest, EmptyFieldEndsThePack) {
    PackBuilder pack;
    // The extra line end is read as an empty name, which ends the pack even though a well-formed
    // entry follows.
    pack.StoredEntry("only", "data").Text("\r\n").StoredEntry("never", "read");
    Put(pack.Bytes());
    OpenAndReadFields("only");
    ASSERT_TRUE(reader.ReadPackBlock());
    EXPECT_TRUE(AtEnd());
}

TEST_F(PackReaderTest, PackEndingInsideTheFieldsReadsThemEmptyThenFailsTheBlock) {
    // The pack stops after the date, 0x1A. The two fields that are missing read as 0 without
    // complaint, and the error comes when the block header is not found.
    Put(PackBuilder().Text("name\r\n1A\r\n").Bytes());
    OpenAndReadFields("name");
    EXPECT_EQ(date, 0x1Au);
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(reader.ExtractPackEntry("out"));
    EXPECT_EQ(reader.LastPackError(), PackError::Corrupted);
    EXPECT_FALSE(files.Exists("out"));
}

TEST_F(PackReaderTest, SkippedEntryLeavesTheNextOneReadable) {
    PackBuilder pack;
    pack.StoredEntry("skip", "skipped bytes").StoredEntry("take", "taken");
    Put(pack.Bytes());
    OpenAndReadFields("skip");
    // Reading the block without extracting it also moves past it and writes no file.
    ASSERT_TRUE(reader.ReadPackBlock());
    ReadFields("take");
    ASSERT_TRUE(reader.ExtractPackEntry("take"));
    EXPECT_EQ(Output("take"), "taken");
    EXPECT_FALSE(files.Exists("skip"));
}

TEST_F(PackReaderTest, TargetThatCannotBeCreatedOrFilledIsError4) {
    PackBuilder pack;
    pack.StoredEntry("a", "content").StoredEntry("b", "content");
    Put(pack.Bytes());
    // The first target cannot be made at all; the second can, but the disk is full after 3 of its
    // 7 bytes. Both give the same error.
    files.MakeUncreatable("a");
    OpenAndReadFields("a");
    EXPECT_FALSE(reader.ExtractPackEntry("a"));
    EXPECT_EQ(reader.LastPackError(), PackError::CannotCreate);
    files.spaceLeft = 3;   // a full disk
    // The entry after a failed one must still be readable, so a failure to create the target must
    // not leave the reader in the middle of the block.
    ReadFields("b");
    EXPECT_FALSE(reader.ExtractPackEntry("b"));
    EXPECT_EQ(reader.LastPackError(), PackError::CannotCreate);
    EXPECT_EQ(files.openFiles, 1);   // only the pack is still open
}

TEST_F(PackReaderTest, ClosedReaderFindsNoData) {
    // Covers a reader that never had a pack and, further down, one whose pack was closed. Both
    // must answer without touching a file.
    EXPECT_TRUE(AtEnd());
    EXPECT_FALSE(reader.ReadPackBlock());
    PackBuilder pack;
    pack.StoredEntry("a", "content");
    Put(pack.Bytes());
    OpenAndReadFields("a");
    ASSERT_TRUE(reader.ReadPackBlock());
    EXPECT_EQ(reader.EntrySize(), 7u);
    reader.ClosePack();
    // Closing drops the entry read last as well, so neither its size nor its data can be used
    // afterwards.
    EXPECT_EQ(reader.EntrySize(), 0u);
    EXPECT_EQ(reader.EntryData(), nullptr);
    EXPECT_EQ(files.openFiles, 0);
    EXPECT_TRUE(AtEnd());
}

TEST_F(PackReaderTest, OpeningAnotherPackClosesTheFirst) {
    Put(PackBuilder().StoredEntry("in one", "1").Bytes(), "1");
    Put(PackBuilder().StoredEntry("in two", "2").Bytes(), "2");
    ASSERT_TRUE(reader.OpenPack("1"));
    ASSERT_TRUE(reader.OpenPack("2"));
    // One open file after two opens means the first pack was closed; the entry name below shows
    // that reading goes on in the second.
    EXPECT_EQ(files.openFiles, 1);
    PackEntry entry;
    ASSERT_TRUE(reader.NextEntry(entry));
    EXPECT_EQ(entry.name, "in two");
}

TEST_F(PackReaderTest, DecodeStepRejectsABlockShorterThanItsHeaderSays) {
    // Without a magic line the bytes start at the block header, which is what DecodePackBlock
    // expects.
    PackBuilder block("");
    block.Block(FromText("abcdef"), 6);
    Bytes bytes = block.Bytes();
    EXPECT_TRUE(reader.DecodePackBlock(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.EntrySize(), 6u);
    // The whole block is 16 + 6 = 22 bytes. With 21 the payload is one short, and with 15 not even
    // the header fits.
    EXPECT_FALSE(reader.DecodePackBlock(bytes.data(), bytes.size() - 1));
    EXPECT_EQ(reader.LastPackError(), PackError::Corrupted);
    EXPECT_FALSE(reader.DecodePackBlock(bytes.data(), 15));
    EXPECT_EQ(reader.LastPackError(), PackError::Corrupted);
}

// Entries far larger than the reader's buffers: a stored one, a JC one whose
// matches reach far beyond the window, and a skipped one, all through the
// same few KiB.
TEST_F(PackReaderTest, EntriesLargerThanTheBuffersStreamThroughThem) {
    JcStreamBuilder jc = test::FarReachingStream(600000, 5);
    jc.End();
    const Bytes& expected = jc.Expected();
    const auto entrySize = static_cast<std::uint32_t>(expected.size());
    std::string stored(500000, '\0');
    // The quotient breaks up the 256-byte period of i * 7, so pieces written in the wrong order or
    // twice would be seen.
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(i * 7 + i / 1000);
    PackBuilder pack;
    pack.StoredEntry("stored", stored);
    pack.Fields("jc", 0, 0, entrySize).Block(jc.Block(), entrySize);
    pack.Fields("skipped", 0, 0, entrySize).Block(jc.Block(), entrySize);
    pack.StoredEntry("after", "end");
    Put(pack.Bytes());
    // Far smaller than the entries, so none of them can be held whole.
    reader.SetStreamBuffers(4096, 1024);

    OpenAndReadFields("stored");
    ASSERT_TRUE(reader.ExtractPackEntry("stored")) << static_cast<int>(reader.LastPackError());
    ReadFields("jc");
    ASSERT_TRUE(reader.ExtractPackEntry("jc")) << static_cast<int>(reader.LastPackError());
    ReadFields("skipped");
    // Skipping still decodes and checks the block, but it must write no file and leave the reader
    // at the next entry.
    ASSERT_TRUE(reader.SkipPackBlock()) << static_cast<int>(reader.LastPackError());
    ReadFields("after");
    ASSERT_TRUE(reader.ExtractPackEntry("after"));
    EXPECT_EQ(Output("stored"), stored);
    EXPECT_EQ(OutputBytes("jc"), expected);
    EXPECT_EQ(Output("after"), "end");
    EXPECT_FALSE(files.Exists("skipped"));
    // Matches that reach back beyond the window cannot be served from memory, so the reader must
    // have gone back to the file system for them.
    EXPECT_GT(files.readBacks, 0);
    // The two buffer sizes add up to 5120 bytes, the most that may be in use at a time for entries
    // of half a million bytes and more.
    EXPECT_LE(reader.PeakStreamBytes(), 4096u + 1024u);
    // An extracted entry goes straight to its file and is not kept in memory.
    EXPECT_EQ(reader.EntryData(), nullptr);
}

TEST_F(PackReaderTest, LargeEntryThatFailsLateLeavesNoFile) {
    JcStreamBuilder jc = test::FarReachingStream(300000, 6);
    jc.End();
    const auto entrySize = static_cast<std::uint32_t>(jc.Expected().size());
    // The CRC is taken over the payload as given, so a wrong JC checksum inside it gets past the
    // CRC and is found at the end of decoding.
    auto entry = [entrySize](const Bytes& payload) {
        PackBuilder p;
        p.Fields("f", 0, 0, entrySize).Block(payload, entrySize);
        return p.Bytes();
    };
    Bytes flippedLate = entry(jc.Block());
    // By the time this byte is read, most of the output has already been produced, so the
    // extraction has something to undo.
    flippedLate[flippedLate.size() - 5] ^= 0x10;
    struct Case {
        const char* what;
        Bytes pack;
        std::int64_t spaceLeft;   // below 0: the disk never fills
        PackError error;
    } cases[] = {
        {"payload byte flipped near the end", flippedLate, -1, PackError::CrcMismatch},
        {"jc checksum fails", entry(jc.Block(entrySize, JcChecksum(jc.Expected().data(), entrySize) ^ 1)), -1,
         PackError::Corrupted},
        {"disk full half-way", entry(jc.Block()), entrySize / 2, PackError::CannotCreate},
    };
    for (const Case& c : cases) {
        Put(c.pack);
        // Set for each case, since the space left by an earlier one would otherwise carry over.
        files.spaceLeft = c.spaceLeft;
        reader.SetStreamBuffers(4096, 1024);
        OpenAndReadFields("f");
        EXPECT_FALSE(reader.ExtractPackEntry("out")) << c.what;
        EXPECT_EQ(reader.LastPackError(), c.error) << c.what;
        EXPECT_FALSE(files.Exists("out")) << c.what;
        // The flag reports a file that could not be removed; here the removal works, so it stays
        // false.
        EXPECT_FALSE(reader.PartialFileLeft()) << c.what;
        EXPECT_EQ(files.openFiles, 1) << c.what;
        reader.ClosePack();
    }
}

// The file a failed extraction made and cannot remove is reported, for the
// caller to remove later; the next extraction starts with a clean slate.
TEST_F(PackReaderTest, PartialFileThatCannotBeRemovedIsReported) {
    PackBuilder pack;
    pack.Fields("f", 0, 0, 10).Block(FromText("0123456789"), 10).StoredEntry("g", "good");
    Bytes bytes = pack.Bytes();
    Put(bytes);
    // 4 of the 10 bytes fit, so the extraction fails with "0123" already written.
    files.spaceLeft = 4;
    // The count is the largest int, so each attempt to delete the file is refused.
    files.RefuseDeletion("out", std::numeric_limits<int>::max());
    OpenAndReadFields("f");
    EXPECT_FALSE(reader.ExtractPackEntry("out"));
    EXPECT_EQ(reader.LastPackError(), PackError::CannotCreate);
    EXPECT_TRUE(reader.PartialFileLeft());
    EXPECT_EQ(Output("out"), "0123");
    // A negative value means unlimited space again. The deletion of "out" is still refused, so the
    // flag can become false only because the new extraction clears it.
    files.spaceLeft = -1;
    ReadFields("g");
    ASSERT_TRUE(reader.ExtractPackEntry("g"));
    EXPECT_FALSE(reader.PartialFileLeft());
}

}  // namespace
}  // namespace suite
