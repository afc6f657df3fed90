/*
 * Builds small single files in memory, reads them with ReadSingleFileDirectory and checks which
 * are accepted, which are refused and with what damage. A file is a PE image, then the items, then
 * a directory of records that ends in a digest, then a trailer, and at times a signature table.
 * The tests take a good layout, change one thing and read it again. The reader looks for the
 * trailer where the content ends, which in a signed file lies before the table that the PE header
 * names. VerifySingleFileItems is a second step, which alone compares the items' bytes with their
 * digests.
 */
#include "container/single_file_directory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/sha256.h"
#include "tests/support/single_file_layout.h"
#include "tests/support/memory_byte_source.h"

namespace suite {
namespace {

using test::MemoryByteSource;

// A minimal 32-bit PE header: enough for the certificate directory to be
// found, as the signer fills it in.
constexpr std::uint32_t PeAt = 0x80;
// The 4 steps over the PE signature and 8 * 4 over the four data directory entries that come
// before the certificate entry, each of 8 bytes.
constexpr std::size_t CertificateEntryAt = PeAt + 4 + PeFileHeaderBytes + PeDataDirectoriesOffset32 + 8 * 4;

// The size of 0x200 bytes is a multiple of 8, so signing the bare image needs no padding and its
// signature begins exactly at its old end.
std::string ProgramImage() {
    std::string image(0x200, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    auto* bytes = reinterpret_cast<unsigned char*>(&image[0]);
    StoreLe32(bytes + PeHeaderOffsetField, PeAt);
    StoreLe32(bytes + PeAt, PeSignature);
    const std::size_t optional = PeAt + 4 + PeFileHeaderBytes;
    bytes[optional] = PeOptionalMagic32 & 0xFF;
    bytes[optional + 1] = PeOptionalMagic32 >> 8;
    // The count sits in the four bytes right before the first entry. It has to exceed 4 for the
    // certificate entry, at index 4, to count as there.
    StoreLe32(bytes + optional + PeDataDirectoriesOffset32 - 4, 16);   // count of data directories
    return image;
}

using Layout = test::SingleFileLayout;

// The program, then the items, then their directory, as setupbuild lays them out.
Layout SingleFile(const std::vector<std::pair<std::string, std::string>>& contents) {
    return test::LayOutSingleFile(ProgramImage(), contents);
}

// The three items are 14, 8 and 5 bytes long and none is empty, which the tests that change an
// item's last byte rely on.
Layout DemoFile() { return SingleFile({{"Settings", "settings bytes"}, {"1", "pack one"}, {"UnInstall.exe", "MZ..."}}); }

// What the signer does: pads the content to 8 bytes, appends its table and
// names the table in the PE header.
void Sign(std::string& file, std::size_t tableBytes = 64) {
    while (file.size() % SingleFileSignatureAlignment != 0) file.push_back('\0');
    // The pointer is taken after the padding, since push_back may move the string's buffer, and it
    // is last used before append, which may move it again. The size at this point is where the
    // table will begin.
    auto* bytes = reinterpret_cast<unsigned char*>(&file[0]);
    StoreLe32(bytes + CertificateEntryAt, static_cast<std::uint32_t>(file.size()));
    StoreLe32(bytes + CertificateEntryAt + 4, static_cast<std::uint32_t>(tableBytes));
    file.append(tableBytes, '\x5A');
}

// Reads the directory only and leaves the items' digests unchecked. Tests that verify items make a
// source of their own over the same bytes.
SingleFileDirectory Read(const std::string& file) {
    MemoryByteSource source(file);
    return ReadSingleFileDirectory(source);
}

TEST(SingleFileDirectory, AProgramWithoutTrailerIsNoSingleFile) {
    const SingleFileDirectory plain = Read(ProgramImage());
    EXPECT_FALSE(plain.present);
    EXPECT_EQ(plain.contentEnd, ProgramImage().size());
    // An input with no bytes at all is an ordinary case too: it holds neither a PE header nor a
    // trailer and must simply come back as not present.
    EXPECT_FALSE(Read("").present);
    std::string signedProgram = ProgramImage();
    Sign(signedProgram);
    const SingleFileDirectory signedOne = Read(signedProgram);
    EXPECT_FALSE(signedOne.present);
    EXPECT_EQ(signedOne.contentEnd, ProgramImage().size()) << "where the signature begins";
}

TEST(SingleFileDirectory, ItemsReadBackAsWritten_PlainAndSigned) {
    for (const bool isSigned : {false, true}) {
        Layout layout = DemoFile();
        // Taken before signing, so the zero bytes that Sign may add as padding must not count as
        // content: the reader has to step back over them to the trailer.
        const std::size_t contentEnd = layout.file.size();
        if (isSigned) Sign(layout.file);
        const SingleFileDirectory directory = Read(layout.file);
        ASSERT_TRUE(directory.Usable()) << SingleFileDamageText(directory.damage);
        EXPECT_EQ(directory.contentEnd, contentEnd);
        ASSERT_EQ(directory.items.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(directory.items[i].name, layout.items[i].name);
            EXPECT_EQ(directory.items[i].offset, layout.items[i].offset);
            EXPECT_EQ(directory.items[i].length, layout.items[i].length);
        }
        // Names are found whatever their letter case, which is also why two names that differ only
        // in case count as the same name given twice.
        ASSERT_NE(directory.Find("uninstall.EXE"), nullptr);
        EXPECT_EQ(directory.Find("2"), nullptr);
        MemoryByteSource source(layout.file);
        std::string damaged;
        EXPECT_EQ(VerifySingleFileItems(source, directory, damaged), SingleFileDamage::None);
    }
}

// A record begins with a 2-byte kind and a 4-byte length, both little-endian, and the length
// counts only what follows these 6 bytes.
constexpr std::size_t DigestRecordBytes = 6 + SingleFileDigestBytes;

// The file with its directory's records (before the digest) replaced, the
// digest given over what precedes it, then the trailer.
std::string WithRecords(const Layout& layout, const std::string& records, const std::string& afterDigest = "") {
    // Rebuilt from the layout's items, this equals the end of the file byte for byte, so its size
    // tells where the directory begins and its last bytes are a valid trailer to reuse.
    const std::string tail = SingleFileDirectoryBytes(layout.items);
    std::string out = layout.file.substr(0, layout.file.size() - tail.size()) + records;
    Sha256 digest;
    digest.Update(records.data(), records.size());
    const auto value = digest.Finish();
    // The header reads kind 2, length 0x20, the 32 bytes of a SHA-256 value. The count of 6 is
    // needed because the literal holds zero bytes, at the first of which the string would
    // otherwise end.
    out += std::string("\x02\x00\x20\x00\x00\x00", 6) + std::string(value.begin(), value.end()) + afterDigest;
    std::string trailer = tail.substr(tail.size() - SingleFileTrailerBytes);
    // The trailer starts with the directory's length, without the trailer itself. It has to count
    // afterDigest too, or the reader would begin too late and fail for another reason than the one
    // tested.
    StoreLe32(reinterpret_cast<unsigned char*>(&trailer[0]),
              static_cast<std::uint32_t>(records.size() + DigestRecordBytes + afterDigest.size()));
    return out + trailer;
}

// The item records SingleFileDirectoryBytes writes, without digest and trailer.
std::string ItemRecords(const Layout& layout) {
    // Cuts the digest record and the trailer off the end, which works because the digest is the
    // last record.
    const std::string tail = SingleFileDirectoryBytes(layout.items);
    return tail.substr(0, tail.size() - DigestRecordBytes - SingleFileTrailerBytes);
}

TEST(SingleFileDirectory, AnUnknownRecordBeforeTheDigestIsSkipped) {
    const Layout layout = DemoFile();
    // Kind 7 with length 3 and the content xyz, so 6 + 3 = 9 bytes in all. The same bytes are
    // skipped before the digest, which covers them, and refused after it, where no digest would.
    const std::string unknown("\x07\x00\x03\x00\x00\x00xyz", 9);
    const SingleFileDirectory directory = Read(WithRecords(layout, ItemRecords(layout) + unknown));
    ASSERT_TRUE(directory.Usable()) << SingleFileDamageText(directory.damage);
    EXPECT_EQ(directory.items.size(), 3u);
    EXPECT_EQ(Read(WithRecords(layout, ItemRecords(layout), unknown)).damage, SingleFileDamage::BadRecord)
        << "nothing may follow the digest";
}

// Whatever byte of the directory or its trailer changes, the directory is
// refused: no change passes for another directory of other items.
TEST(SingleFileDirectory, EveryChangedByteOfTheDirectoryIsRefused) {
    const Layout layout = DemoFile();
    const std::size_t directoryAt = layout.file.size() - SingleFileDirectoryBytes(layout.items).size();
    for (std::size_t at = directoryAt; at < layout.file.size(); ++at) {
        // Flips the lowest and the highest bit of each byte, so both a small and a large change of
        // every length, offset and name is tried.
        for (const unsigned char flip : {0x01, 0x80}) {
            std::string changed = layout.file;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            const SingleFileDirectory directory = Read(changed);
            // Both are asked together because a change can end in two ways: the directory is found
            // and damaged, or the trailer is no longer recognised and the file counts as none.
            EXPECT_FALSE(directory.Usable() && directory.present) << at << " " << int{flip};
        }
    }
    // Without its digest the directory is refused too.
    std::string noDigest = layout.file.substr(0, directoryAt) + ItemRecords(layout);
    std::string trailer = layout.file.substr(layout.file.size() - SingleFileTrailerBytes);
    // The length is set to fit the records without their digest, so the missing digest is the only
    // thing wrong and gives BadDirectoryDigest, not a record error.
    StoreLe32(reinterpret_cast<unsigned char*>(&trailer[0]), static_cast<std::uint32_t>(ItemRecords(layout).size()));
    EXPECT_EQ(Read(noDigest + trailer).damage, SingleFileDamage::BadDirectoryDigest);
}

// Each damage, made to a good file by one change.
struct Damage {
    const char* what;
    // Gets a fresh good layout and edits its bytes in place. A change that goes through Rewrite
    // also replaces the items, so that both stay in step.
    std::function<void(Layout&)> change;
    SingleFileDamage expected;
};

// Holds only for an unsigned layout, where the trailer is the last thing in the file.
std::size_t TrailerAt(const Layout& layout) { return layout.file.size() - SingleFileTrailerBytes; }
std::size_t DirectoryAt(const Layout& layout) {
    // The length is read from the file as it stands, so a change that needs the directory's place
    // has to ask for it before it alters the trailer.
    return TrailerAt(layout) - LoadLe32(reinterpret_cast<const unsigned char*>(layout.file.data()) + TrailerAt(layout));
}
void SetLe32(Layout& layout, std::size_t at, std::uint32_t value) {
    StoreLe32(reinterpret_cast<unsigned char*>(&layout.file[at]), value);
}
// Rewrites the directory from changed items.
void Rewrite(Layout& layout, const std::function<void(std::vector<SingleFileItem>&)>& change) {
    // The old directory is cut first, while its trailer can still be read. The new one gets a
    // digest that fits the changed items, so the reader passes the digest and must refuse the
    // items themselves.
    layout.file.resize(DirectoryAt(layout));
    change(layout.items);
    layout.file += SingleFileDirectoryBytes(layout.items);
}

TEST(SingleFileDirectory, DamagedDirectoriesAreRefused) {
    // Two cases need arithmetic. The length counts back from the trailer, so 3 less makes reading
    // start 3 bytes into the first record. In the wrapping case offset plus length is 2 to the
    // 64th plus 1, which wraps to 1, so a check of the plain sum against the file's end would let
    // the item pass.
    const std::vector<Damage> damages = {
        {"unknown version", [](Layout& l) { l.file[TrailerAt(l) + 4] = 2; }, SingleFileDamage::BadVersion},
        {"directory longer than the file", [](Layout& l) { SetLe32(l, TrailerAt(l), 0x7FFFFFFF); },
         SingleFileDamage::BadDirectoryLength},
        {"directory length cuts a record", [](Layout& l) { SetLe32(l, TrailerAt(l), LoadLe32(
             reinterpret_cast<const unsigned char*>(l.file.data()) + TrailerAt(l)) - 3); },
         SingleFileDamage::BadRecord},
        {"record longer than the directory", [](Layout& l) { SetLe32(l, DirectoryAt(l) + 2, 0xFFFFFFF0u); },
         SingleFileDamage::BadRecord},
        {"item record without a name", [](Layout& l) { SetLe32(l, DirectoryAt(l) + 2, 48); },
         SingleFileDamage::BadRecord},
        {"no items", [](Layout& l) { Rewrite(l, [](auto& items) { items.clear(); }); }, SingleFileDamage::NoItems},
        {"a path for a name", [](Layout& l) { Rewrite(l, [](auto& items) { items[1].name = "..\\evil.dll"; }); },
         SingleFileDamage::BadItemName},
        {"a drive in a name", [](Layout& l) { Rewrite(l, [](auto& items) { items[1].name = "C:x"; }); },
         SingleFileDamage::BadItemName},
        {"a name given twice", [](Layout& l) { Rewrite(l, [](auto& items) { items[2].name = "settings"; }); },
         SingleFileDamage::BadItemName},
        {"an item into the directory", [](Layout& l) { Rewrite(l, [](auto& items) { items[2].length += 1; }); },
         SingleFileDamage::ItemOutOfBounds},
        {"an item past the end", [](Layout& l) { Rewrite(l, [](auto& items) { items[0].offset = 1ull << 40; }); },
         SingleFileDamage::ItemOutOfBounds},
        {"a length that wraps around",
         [](Layout& l) { Rewrite(l, [](auto& items) { items[0].length = ~0ull - items[0].offset + 2; }); },
         SingleFileDamage::ItemOutOfBounds},
        {"overlapping items", [](Layout& l) { Rewrite(l, [](auto& items) { items[1].offset -= 1; }); },
         SingleFileDamage::ItemOutOfBounds},
        {"a signature table outside the file",
         [](Layout& l) {
             // The table starts inside the file but its size runs far past the end. The trailer is
             // still the last thing in the file, so the directory is found and the table is what
             // gets reported.
             SetLe32(l, CertificateEntryAt, 0x100);
             SetLe32(l, CertificateEntryAt + 4, 0x7FFFFFFF);
         },
         SingleFileDamage::BadSignatureTable},
    };
    for (const Damage& damage : damages) {
        Layout layout = DemoFile();
        damage.change(layout);
        const SingleFileDirectory directory = Read(layout.file);
        // A damaged file still counts as present, which tells it from a plain program, but it
        // hands out no items, not even those read before the damage was met.
        EXPECT_TRUE(directory.present) << damage.what;
        EXPECT_EQ(directory.damage, damage.expected)
            << damage.what << ": " << SingleFileDamageText(directory.damage);
        EXPECT_TRUE(directory.items.empty()) << damage.what;
    }
}

TEST(SingleFileDirectory, CutShortOrAppendedAfterTheSignatureIsNoUsableFile) {
    const Layout layout = DemoFile();
    // Cut anywhere in the directory or the trailer: the marker is gone.
    for (std::size_t cut = DirectoryAt(layout); cut < layout.file.size(); cut += 7) {
        EXPECT_FALSE(Read(layout.file.substr(0, cut)).Usable()) << cut;
    }
    // Bytes appended after a signature lie outside the signed content.
    std::string signedFile = layout.file;
    Sign(signedFile);
    const SingleFileDirectory before = Read(signedFile);
    // Appends a whole directory without items after the signature. Were the trailer sought at the
    // very end of the file, this one would be found and reported as NoItems.
    const SingleFileDirectory after = Read(signedFile + SingleFileDirectoryBytes({}));
    ASSERT_TRUE(before.Usable());
    ASSERT_TRUE(after.Usable());
    EXPECT_EQ(after.contentEnd, before.contentEnd);
    // Cut inside the signature: the trailer before the table is found, and
    // the table that runs past the end is the damage.
    for (const std::size_t cut : {std::size_t{1}, std::size_t{10}, std::size_t{63}}) {
        // The table has 64 bytes, so cutting 1, 10 or 63 leaves at least its first byte and never
        // reaches the directory before it.
        const SingleFileDirectory cutSignature = Read(signedFile.substr(0, signedFile.size() - cut));
        EXPECT_TRUE(cutSignature.present) << cut;
        EXPECT_EQ(cutSignature.damage, SingleFileDamage::BadSignatureTable) << cut;
    }
    // A plain program cut in its signature stays a plain program.
    std::string signedProgram = ProgramImage();
    Sign(signedProgram);
    EXPECT_FALSE(Read(signedProgram.substr(0, signedProgram.size() - 10)).present);
}

TEST(SingleFileDirectory, AnEmptyItemOverlapsNothing) {
    Layout layout = SingleFile({{"Settings", "settings bytes"}, {"Logo.bmp", ""}, {"1", "pack one"}});
    std::vector<SingleFileItem> items = layout.items;
    // The item has length 0, so it covers no byte although its offset points into another item.
    // With a length of 1 it would be an overlap.
    items[1].offset = items[0].offset + 3;   // inside Settings
    // The size comes from the unchanged items, because it is their directory that stands in the
    // file and has to be cut off in full.
    layout.file.resize(layout.file.size() - SingleFileDirectoryBytes(layout.items).size());
    layout.file += SingleFileDirectoryBytes(items);
    const SingleFileDirectory directory = Read(layout.file);
    EXPECT_TRUE(directory.Usable()) << SingleFileDamageText(directory.damage);
}

TEST(SingleFileDirectory, AChangedItemFailsItsDigest) {
    const Layout good = DemoFile();
    for (const SingleFileItem& item : good.items) {
        Layout layout = good;
        // Changes the last byte of the item. The directory's digest covers the records and not the
        // contents, so the directory stays usable and only the item's own digest can tell.
        layout.file[item.offset + item.length - 1] ^= 0x01;
        const SingleFileDirectory directory = Read(layout.file);
        ASSERT_TRUE(directory.Usable());
        MemoryByteSource source(layout.file);
        std::string damaged;
        EXPECT_EQ(VerifySingleFileItems(source, directory, damaged), SingleFileDamage::ItemDigestMismatch);
        // The name given back is that of the changed item, also when good items come before it.
        EXPECT_EQ(damaged, item.name);
    }
}

}  // namespace
}  // namespace suite
