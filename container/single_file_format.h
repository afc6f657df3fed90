#pragma once
// Layout of a single-file setup, shared by the reader (Setup, the tools) and
// the writer (setupbuild).
//
// The file is the Setup program's image, then the setup's items one after
// another (Settings, the packs "1", "2", ..., "Logo.bmp", "UnInstall.exe"),
// then the directory of them, then the trailer, which ends the content. A
// signature, when there is one, follows the content: its certificate table
// starts where the content ends, rounded up to 8 bytes with zeros (the PE
// header's certificate directory names that start).
//
// The directory is a run of tagged records (common/tagged_record_reader.h);
// a reader skips a tag it does not know by its length. An item record is
// the item's offset from the file's start and its length (both 64-bit
// little-endian), its SHA-256, then its name (the rest of the record). The
// last record is the directory's digest: the SHA-256 of every record
// before it, so that no changed byte of the directory passes for another
// directory.
//
// The trailer: the directory's length (32-bit little-endian), the format
// version (16-bit little-endian), then the 18-byte marker.

#include <cstddef>
#include <cstdint>

namespace suite {

constexpr char SingleFileMarker[] = "SingleFileSetup\x1A\r\n";   // 18 bytes, no NUL
constexpr std::size_t SingleFileMarkerBytes = sizeof SingleFileMarker - 1;
constexpr std::uint16_t SingleFileVersion = 1;
constexpr std::size_t SingleFileTrailerBytes = 4 + 2 + SingleFileMarkerBytes;
// The signer's padding before the certificate table.
constexpr std::size_t SingleFileSignatureAlignment = 8;

// Directory record tags.
constexpr std::uint16_t SingleFileItemTag = 1;
constexpr std::size_t SingleFileItemFixedBytes = 8 + 8 + 32;   // offset, length, SHA-256
constexpr std::uint16_t SingleFileDigestTag = 2;
constexpr std::size_t SingleFileDigestBytes = 32;
constexpr std::size_t SingleFileMaxNameBytes = 255;
constexpr std::size_t SingleFileMaxDirectoryBytes = 1 << 20;

// The PE header's fields the reader takes the certificate table's start from.
constexpr std::size_t PeHeaderOffsetField = 0x3C;   // e_lfanew in the MS-DOS header
constexpr std::uint32_t PeSignature = 0x00004550;   // "PE\0\0"
constexpr std::size_t PeFileHeaderBytes = 20;
constexpr std::uint16_t PeOptionalMagic32 = 0x10B;
constexpr std::uint16_t PeOptionalMagic64 = 0x20B;
constexpr std::size_t PeDataDirectoriesOffset32 = 96;    // in the optional header
constexpr std::size_t PeDataDirectoriesOffset64 = 112;
constexpr std::size_t PeCertificateDirectoryIndex = 4;   // the security directory
constexpr std::size_t PeChecksumOffset = 64;             // in the optional header, both forms

// Why a file that carries a single-file trailer is refused.
enum class SingleFileDamage {
    None,
    UnreadableFile,       // a read within the file's size failed
    BadSignatureTable,    // the certificate directory names bytes outside the file
    BadVersion,           // a trailer of a version this reader does not know
    BadDirectoryLength,   // longer than the file before the trailer allows, or than the limit
    BadRecord,            // a record cut short, an item record of the wrong form, or one after the digest
    BadDirectoryDigest,   // the directory's digest is missing or does not match its records
    BadItemName,          // empty, too long, not a plain name, or named twice
    ItemOutOfBounds,      // an item overlaps the directory, or another item, or wraps around
    NoItems,
    ItemDigestMismatch,   // an item's bytes do not have the SHA-256 the directory gives
};

constexpr const char* SingleFileDamageText(SingleFileDamage damage) {
    switch (damage) {
    case SingleFileDamage::None: return "intact";
    case SingleFileDamage::UnreadableFile: return "the file cannot be read";
    case SingleFileDamage::BadSignatureTable: return "the signature's table lies outside the file";
    case SingleFileDamage::BadVersion: return "the directory is of an unknown version";
    case SingleFileDamage::BadDirectoryLength: return "the directory's length does not fit the file";
    case SingleFileDamage::BadRecord: return "a record of the directory is damaged";
    case SingleFileDamage::BadDirectoryDigest: return "the directory's bytes do not match their SHA-256";
    case SingleFileDamage::BadItemName: return "an item's name is not a plain file name, or is given twice";
    case SingleFileDamage::ItemOutOfBounds: return "an item lies outside its place in the file";
    case SingleFileDamage::NoItems: return "the directory names no item";
    case SingleFileDamage::ItemDigestMismatch: return "an item's bytes do not match their SHA-256";
    }
    return "damaged";
}

}  // namespace suite
