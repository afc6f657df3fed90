#include "container/single_file_directory.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/byte_order.h"
#include "common/sha256.h"
#include "common/tagged_record_reader.h"
#include "common/text.h"
#include "container/entry_name.h"

namespace suite {
namespace {

void AppendLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool HasMarkerAt(ByteSource& file, std::uint64_t end) {
    if (end < SingleFileTrailerBytes) return false;
    unsigned char marker[SingleFileMarkerBytes];
    return file.ReadAt(end - SingleFileMarkerBytes, marker, sizeof marker) &&
           std::memcmp(marker, SingleFileMarker, SingleFileMarkerBytes) == 0;
}

// Where the trailer ends: at the content's end, or before the zeros a
// signer pads the content with; 0 when no trailer is there.
std::uint64_t TrailerEnd(ByteSource& file, std::uint64_t contentEnd) {
    std::uint64_t end = contentEnd;
    for (std::size_t padding = 0; padding < SingleFileSignatureAlignment; ++padding) {
        if (HasMarkerAt(file, end)) return end;
        unsigned char last = 1;
        if (end == 0 || !file.ReadAt(end - 1, &last, 1) || last != 0) return 0;
        --end;
    }
    return 0;
}

// A name Setup looks an item up by: a plain file name of its folder.
bool IsPlainItemName(const std::string& name) {
    return !name.empty() && name.size() <= SingleFileMaxNameBytes && name.find('\\') == std::string::npos &&
           IsSafeEntryName(name);
}

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 of the bytes before `end`.
Sha256Digest DigestOf(const unsigned char* bytes, std::size_t end) {
    Sha256 digest;
    digest.Update(bytes, end);
    return digest.Finish();
}

SingleFileDamage ReadItems(const std::string& records, SingleFileDirectory& directory) {
    const auto* data = reinterpret_cast<const unsigned char*>(records.data());
    TaggedRecordReader reader(data, records.size());
    TaggedRecord record;
    bool digested = false;
    while (reader.Next(record)) {
        // The digest covers what stands before it: nothing may follow.
        if (digested) return SingleFileDamage::BadRecord;
        if (record.tag == SingleFileDigestTag) {
            const Sha256Digest expected = DigestOf(data, record.bytes - TaggedRecordHeaderBytes - data);
            if (record.size != SingleFileDigestBytes ||
                std::memcmp(record.bytes, expected.data(), SingleFileDigestBytes) != 0) {
                return SingleFileDamage::BadDirectoryDigest;
            }
            digested = true;
            continue;
        }
        if (record.tag != SingleFileItemTag) continue;   // a later record this reader skips
        if (record.size <= SingleFileItemFixedBytes) return SingleFileDamage::BadRecord;
        SingleFileItem item;
        item.offset = LoadLe64(record.bytes);
        item.length = LoadLe64(record.bytes + 8);
        std::memcpy(item.sha256.data(), record.bytes + 16, item.sha256.size());
        item.name.assign(reinterpret_cast<const char*>(record.bytes) + SingleFileItemFixedBytes,
                         record.size - SingleFileItemFixedBytes);
        if (!IsPlainItemName(item.name) || directory.Find(item.name) != nullptr) {
            return SingleFileDamage::BadItemName;
        }
        directory.items.push_back(std::move(item));
    }
    if (reader.Damaged()) return SingleFileDamage::BadRecord;
    if (!digested) return SingleFileDamage::BadDirectoryDigest;
    return directory.items.empty() ? SingleFileDamage::NoItems : SingleFileDamage::None;
}

// Every item before the directory, none overlapping another: compared in
// pairs, as their names are (a directory of a setup holds about a hundred).
bool ItemsInBounds(const SingleFileDirectory& directory) {
    const std::vector<SingleFileItem>& items = directory.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SingleFileItem& a = items[i];
        if (a.offset > directory.directoryOffset || a.length > directory.directoryOffset - a.offset) return false;
        for (std::size_t j = 0; j < i; ++j) {
            // Both lie before the directory, so neither end wraps around; an
            // empty item overlaps nothing.
            const SingleFileItem& b = items[j];
            if (a.length != 0 && b.length != 0 && a.offset < b.offset + b.length && b.offset < a.offset + a.length) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

const SingleFileItem* SingleFileDirectory::Find(const std::string& name) const {
    for (const SingleFileItem& item : items) {
        if (EqualIgnoringCase(item.name, name)) return &item;
    }
    return nullptr;
}

bool FindPeSignatureFields(ByteSource& file, PeSignatureFields& fields) {
    unsigned char field[4];
    if (!file.ReadAt(PeHeaderOffsetField, field, 4)) return false;
    const std::uint64_t pe = LoadLe32(field);
    unsigned char header[4 + PeFileHeaderBytes + 2];
    if (!file.ReadAt(pe, header, sizeof header) || LoadLe32(header) != PeSignature) return false;
    const std::uint64_t optional = pe + 4 + PeFileHeaderBytes;
    const std::uint16_t magic = LoadLe16(header + 4 + PeFileHeaderBytes);
    std::uint64_t directories = 0;
    if (magic == PeOptionalMagic32) {
        directories = optional + PeDataDirectoriesOffset32;
    } else if (magic == PeOptionalMagic64) {
        directories = optional + PeDataDirectoriesOffset64;
    } else {
        return false;
    }
    // The count of data directories stands just before them.
    unsigned char count[4];
    if (!file.ReadAt(directories - 4, count, 4) || LoadLe32(count) <= PeCertificateDirectoryIndex) return false;
    fields.checksum = optional + PeChecksumOffset;
    fields.certificateEntry = directories + 8 * PeCertificateDirectoryIndex;
    return true;
}

bool SignedContentEnd(ByteSource& file, std::uint64_t& end) {
    const std::uint64_t size = file.Size();
    end = size;
    PeSignatureFields fields;
    unsigned char entry[8];
    if (!FindPeSignatureFields(file, fields) || !file.ReadAt(fields.certificateEntry, entry, 8)) return true;
    const std::uint64_t tableStart = LoadLe32(entry);
    const std::uint64_t tableSize = LoadLe32(entry + 4);
    if (tableStart == 0 && tableSize == 0) return true;
    // A table cut short still tells where the content before it ends.
    if (tableStart <= size) end = tableStart;
    return tableStart <= size && tableSize <= size - tableStart;
}

SingleFileDirectory ReadSingleFileDirectory(ByteSource& file) {
    SingleFileDirectory directory;
    // Where the table runs past the file's end, the trailer is looked for
    // before the table's start (a single file cut in its signature), then at
    // the file's end: a file without one is a plain program still.
    std::uint64_t contentEnd = 0;
    const bool tableFits = SignedContentEnd(file, contentEnd);
    std::uint64_t trailerEnd = TrailerEnd(file, contentEnd);
    if (trailerEnd == 0 && !tableFits) trailerEnd = TrailerEnd(file, file.Size());
    directory.contentEnd = contentEnd;
    if (trailerEnd == 0) return directory;
    directory.present = true;
    directory.contentEnd = trailerEnd;
    if (!tableFits) {
        directory.damage = SingleFileDamage::BadSignatureTable;
        return directory;
    }
    unsigned char trailer[SingleFileTrailerBytes];
    if (!file.ReadAt(trailerEnd - SingleFileTrailerBytes, trailer, sizeof trailer)) {
        directory.damage = SingleFileDamage::UnreadableFile;
        return directory;
    }
    const std::uint32_t directoryBytes = LoadLe32(trailer);
    if (LoadLe16(trailer + 4) != SingleFileVersion) {
        directory.damage = SingleFileDamage::BadVersion;
        return directory;
    }
    const std::uint64_t trailerStart = trailerEnd - SingleFileTrailerBytes;
    if (directoryBytes > trailerStart || directoryBytes > SingleFileMaxDirectoryBytes) {
        directory.damage = SingleFileDamage::BadDirectoryLength;
        return directory;
    }
    directory.directoryOffset = trailerStart - directoryBytes;
    std::string records(directoryBytes, '\0');
    if (directoryBytes != 0 &&
        !file.ReadAt(directory.directoryOffset, reinterpret_cast<unsigned char*>(&records[0]), directoryBytes)) {
        directory.damage = SingleFileDamage::UnreadableFile;
        return directory;
    }
    directory.damage = ReadItems(records, directory);
    if (directory.damage == SingleFileDamage::None && !ItemsInBounds(directory)) {
        directory.damage = SingleFileDamage::ItemOutOfBounds;
    }
    if (directory.damage != SingleFileDamage::None) directory.items.clear();
    return directory;
}

SingleFileDamage VerifySingleFileItems(ByteSource& file, const SingleFileDirectory& directory,
                                       std::string& damagedItem) {
    std::string chunk(1 << 16, '\0');
    unsigned char* buffer = reinterpret_cast<unsigned char*>(&chunk[0]);
    for (const SingleFileItem& item : directory.items) {
        Sha256 digest;
        for (std::uint64_t done = 0; done < item.length;) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), item.length - done));
            if (!file.ReadAt(item.offset + done, buffer, piece)) {
                damagedItem = item.name;
                return SingleFileDamage::UnreadableFile;
            }
            digest.Update(buffer, piece);
            done += piece;
        }
        if (digest.Finish() != item.sha256) {
            damagedItem = item.name;
            return SingleFileDamage::ItemDigestMismatch;
        }
    }
    return SingleFileDamage::None;
}

std::string SingleFileDirectoryBytes(const std::vector<SingleFileItem>& items) {
    std::string out;
    for (const SingleFileItem& item : items) {
        AppendLe(out, SingleFileItemTag, 2);
        AppendLe(out, SingleFileItemFixedBytes + item.name.size(), 4);
        AppendLe(out, item.offset, 8);
        AppendLe(out, item.length, 8);
        out.append(reinterpret_cast<const char*>(item.sha256.data()), item.sha256.size());
        out += item.name;
    }
    const Sha256Digest digest = DigestOf(reinterpret_cast<const unsigned char*>(out.data()), out.size());
    AppendLe(out, SingleFileDigestTag, 2);
    AppendLe(out, SingleFileDigestBytes, 4);
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    const std::uint64_t directoryBytes = out.size();
    AppendLe(out, directoryBytes, 4);
    AppendLe(out, SingleFileVersion, 2);
    out.append(SingleFileMarker, SingleFileMarkerBytes);
    return out;
}

}  // namespace suite
