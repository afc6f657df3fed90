#pragma once
// Finds and checks the directory of a single-file setup
// (single_file_format.h). Nothing read from the file is trusted: every
// length and offset is checked against the file's size before it is used.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "container/single_file_format.h"

namespace suite {

// Random access to one file's bytes.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() = 0;
    // All `size` bytes at `position`; false when they cannot all be read.
    virtual bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) = 0;
};

struct SingleFileItem {
    std::string name;
    std::uint64_t offset = 0;   // from the file's first byte
    std::uint64_t length = 0;
    std::array<std::uint8_t, 32> sha256{};
};

struct SingleFileDirectory {
    // The file ends (before any signature) in a single-file trailer. A file
    // without one is a plain program: its setup lies in its folder.
    bool present = false;
    SingleFileDamage damage = SingleFileDamage::None;
    std::vector<SingleFileItem> items;   // in the directory's order
    std::uint64_t directoryOffset = 0;
    // The trailer's end: where a signature may begin; without a trailer,
    // where the signature begins, or the file's size.
    std::uint64_t contentEnd = 0;

    bool Usable() const { return present && damage == SingleFileDamage::None; }
    // The item of that name, compared without regard to case; null when none.
    const SingleFileItem* Find(const std::string& name) const;
};

// Where a PE file's header holds its checksum and its certificate table's
// entry (the table's offset and size, 8 bytes), both offsets from the
// file's start; false for a file that is no PE image or whose header has
// no certificate entry.
struct PeSignatureFields {
    std::uint64_t checksum = 0;
    std::uint64_t certificateEntry = 0;
};
bool FindPeSignatureFields(ByteSource& file, PeSignatureFields& fields);

// The offset where the certificate table of a signed PE file begins, or the
// file's size when it carries no signature (or is no PE file). False when
// the PE header names a certificate table outside the file; end is then the
// table's start where that lies within the file.
bool SignedContentEnd(ByteSource& file, std::uint64_t& end);

// The file's directory: not present, damaged with the reason, or usable.
// The items' bytes are not read; VerifySingleFileItems does that.
SingleFileDirectory ReadSingleFileDirectory(ByteSource& file);

// Every item's SHA-256 against the directory's. On a mismatch (or a failed
// read) the damage and the item's name.
SingleFileDamage VerifySingleFileItems(ByteSource& file, const SingleFileDirectory& directory,
                                       std::string& damagedItem);

// The directory of the items and the trailer: what a writer appends after
// the last item.
std::string SingleFileDirectoryBytes(const std::vector<SingleFileItem>& items);

}  // namespace suite
