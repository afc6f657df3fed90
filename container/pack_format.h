#pragma once
// Layout constants of pack containers, shared by the reader in setup/ and
// the writer in tools/.
//
// A pack is the text field "PackContainer", then entries of four text fields
// (name, and date, attributes and size in hexadecimal) each followed by a
// block: a 16-byte header and the payload. The pack ends with an empty text
// field or the end of the file. A text field ends at NUL, CR or LF (or the
// end of the file); after CR or LF one more CR, LF or NUL is part of the same
// terminator.

#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"

namespace suite {

constexpr const char PackMagic[] = "PackContainer";
constexpr std::size_t PackFileBufferSize = 4096;

// Text field terminators.
constexpr unsigned char PackFieldNul = 0x00;
constexpr unsigned char PackFieldCr = 0x0D;
constexpr unsigned char PackFieldLf = 0x0A;

// Block header, all fields unsigned 32-bit little-endian.
constexpr unsigned char PackBlockMagic[4] = {0x70, 0x61, 0x63, 0x6B};   // "pack"
constexpr std::uint32_t PackBlockMagicValue = 0x6B636170;
constexpr std::size_t PackBlockMagicOffset = 0;
constexpr std::size_t PackBlockPackedSizeOffset = 4;    // payload bytes after the header
constexpr std::size_t PackBlockUnpackedSizeOffset = 8;  // bytes of the file
constexpr std::size_t PackBlockCrcOffset = 12;          // CRC-32 of the payload
constexpr std::size_t PackBlockHeaderSize = 16;

// The payload is stored as is when packed size == unpacked size, and is a JC
// block otherwise. Packed size 0 is an empty file: no payload, no CRC.

// Last-error codes of the pack reader, which the installer's fatal-error
// report shows; code 6 is the installer's own, never the reader's.
enum class PackError : int {
    None = 0,
    CrcMismatch = 1,
    OutOfMemory = 2,
    CannotOpen = 3,    // the pack file cannot be opened
    CannotCreate = 4,  // the target file cannot be created
    Corrupted = 5,     // missing magic, short or wrong block header, or a payload that does not decode
    FileMissing = 6,
};

// The fatal-error report's words for an error: null for None, and "Syntax
// Error" for a code beyond the known ones.
constexpr const char* PackErrorText(PackError error) {
    switch (error) {
    case PackError::None: return nullptr;
    case PackError::CrcMismatch: return "CRC-Checksum error";
    case PackError::OutOfMemory: return "Out of memory";
    case PackError::CannotOpen: return "Can't open file";
    case PackError::CannotCreate: return "Can't create file";
    case PackError::Corrupted: return "Corrupted file";
    case PackError::FileMissing: return "File doesn't exist";
    }
    return "Syntax Error";
}

struct PackBlockHeader {
    std::uint32_t packedSize = 0;
    std::uint32_t unpackedSize = 0;
    std::uint32_t crc = 0;
};

inline bool HasPackBlockMagic(const unsigned char* header) {
    return LoadLe32(header + PackBlockMagicOffset) == PackBlockMagicValue;
}

inline PackBlockHeader LoadPackBlockHeader(const unsigned char* header) {
    PackBlockHeader h;
    h.packedSize = LoadLe32(header + PackBlockPackedSizeOffset);
    h.unpackedSize = LoadLe32(header + PackBlockUnpackedSizeOffset);
    h.crc = LoadLe32(header + PackBlockCrcOffset);
    return h;
}

inline void StorePackBlockHeader(unsigned char* header, const PackBlockHeader& h) {
    StoreLe32(header + PackBlockMagicOffset, PackBlockMagicValue);
    StoreLe32(header + PackBlockPackedSizeOffset, h.packedSize);
    StoreLe32(header + PackBlockUnpackedSizeOffset, h.unpackedSize);
    StoreLe32(header + PackBlockCrcOffset, h.crc);
}

// Only packed size 0 marks an empty entry. The classic reader also took
// sizes from 0x7FFFFFF0 up as empty (their sum with the header size is not
// above 16 as a signed 32-bit number), which would install a file of 2 GiB
// or more as an empty file and then read its payload as text fields; such a
// block is read like any other, and fails where it cannot be held.
inline bool PackBlockHasPayload(std::uint32_t packedSize) { return packedSize != 0; }

}  // namespace suite
