/*
 * Turns files into pack entries and appends them to a pack file. BuildPackEntry checks the entry,
 * tries to compress it, picks the form to keep and lays out fields, block header and payload in
 * memory; PackWriter then writes that buffer in one go. Create must come before Add, and Close
 * after the last entry. A failed write closes the file, so a later Add stops with an error.
 */
#include "tools/pack_writer.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "common/byte_order.h"
#include "container/crc32.h"
#include "container/entry_name.h"
#include "container/hex_value.h"
#include "container/pack_format.h"
#include "tools/jc_encoder.h"

namespace suite {
namespace {

// Fields end with CR LF: the reader takes it as one terminator.
constexpr const char FieldEnd[] = "\r\n";

// The end pointer stops after CR LF and leaves out the literal's closing NUL.
void AppendField(std::vector<unsigned char>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), FieldEnd, FieldEnd + 2);
}

// Names as messages show them: control characters spelled out.
std::string Printable(const std::string& name) {
    std::string out;
    // Taken as unsigned, bytes from 0x80 up are not below 0x20 and pass unchanged, so UTF-8 names
    // stay readable; a line feed becomes \x0A.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

const char* PackStorageName(PackStorage storage) {
    switch (storage) {
    case PackStorage::Empty: return "empty";
    case PackStorage::Stored: return "stored";
    case PackStorage::Jc: return "JC";
    }
    return "?";
}

std::string PackEntryProblem(const PackEntryInfo& info, std::uint64_t size) {
    const std::string shown = "\"" + Printable(info.name) + "\"";
    // The length 3 is needed because the set itself holds a NUL, which would otherwise end it
    // after CR LF.
    if (info.name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return shown + ": a name cannot hold CR, LF or NUL";
    if (!IsSafeEntryName(info.name))
        return shown + ": the installer refuses this name (it must be a relative path that stays inside its "
                       "folder, without empty, \".\" or \"..\" parts, device names, a drive, \":\", \"/\", "
                       "control characters, any of *?\"<>|, or a part ending in \".\" or a space)";
    // This check and the next one are what let BuildPackEntry narrow the date and the size to 32
    // bits without loss.
    if (info.date < std::numeric_limits<std::int32_t>::min() || info.date > std::numeric_limits<std::int32_t>::max())
        return shown + ": its date lies outside the years 1901 to 2038 that a pack can hold";
    if (size > std::numeric_limits<std::uint32_t>::max())
        return shown + ": a pack holds files below 4 GiB only";
    return "";
}

bool BuildPackEntry(const PackEntryInfo& info, const unsigned char* data, std::uint64_t size,
                    const PackWriteOptions& options, std::vector<unsigned char>& entry, PackEntryResult& result,
                    std::string& error) {
    // Cleared here and again when memory runs out, so a false return leaves no partial entry for a
    // caller to write.
    entry.clear();
    error = PackEntryProblem(info, size);
    if (!error.empty()) return false;
    const std::uint32_t unpacked = static_cast<std::uint32_t>(size);

    std::vector<unsigned char> jc;
    PackStorage& storage = result.storage;
    storage = unpacked == 0 ? PackStorage::Empty : PackStorage::Stored;
    if (unpacked != 0 && !options.storeOnly) {
        std::string why;
        if (!EncodeJcBlock(data, unpacked, options.level, jc, why)) {
            error = "\"" + Printable(info.name) + "\": " + why;
            return false;
        }
        // A payload as long as the file would be read back as stored bytes.
        if (jc.size() < unpacked) storage = PackStorage::Jc;
    }
    const unsigned char* payload = storage == PackStorage::Jc ? jc.data() : data;
    const std::uint32_t packed = storage == PackStorage::Jc ? static_cast<std::uint32_t>(jc.size())
                                 : storage == PackStorage::Stored ? unpacked
                                                                  : 0;
    result.packedSize = packed;
    try {
        // Of the 40 bytes, 8 are for the four line ends and the rest is for the three hex texts;
        // too low a guess would only cost a reallocation.
        entry.reserve(info.name.size() + 40 + PackBlockHeaderSize + packed);
        AppendField(entry, info.name);
        // A negative date goes out as its two's complement: -1 is passed on as 0xFFFFFFFF.
        AppendField(entry, HexText(static_cast<std::uint32_t>(static_cast<std::int32_t>(info.date))));
        AppendField(entry, HexText(info.attributes));
        AppendField(entry, HexText(unpacked));
        unsigned char header[PackBlockHeaderSize];
        PackBlockHeader h;
        h.packedSize = packed;
        h.unpackedSize = unpacked;
        // The checksum covers the bytes as they lie in the pack, so for a JC entry it is that of
        // the compressed stream, not of the file.
        h.crc = packed == 0 ? 0 : Crc32(payload, packed);
        StorePackBlockHeader(header, h);
        entry.insert(entry.end(), header, header + PackBlockHeaderSize);
        if (packed != 0) entry.insert(entry.end(), payload, payload + packed);
    } catch (const std::bad_alloc&) {
        entry.clear();
        error = "\"" + Printable(info.name) + "\": out of memory";
        return false;
    }
    return true;
}

std::vector<unsigned char> PackStartBytes() {
    std::vector<unsigned char> out;
    AppendField(out, PackMagic);
    return out;
}

bool PackWriter::Create(const std::string& path, std::string& error) {
    path_ = path;
    file_ = files_.CreateForWriting(path);
    if (!file_) {
        error = "cannot create " + path;
        return false;
    }
    return WriteAll(PackStartBytes(), error);
}

bool PackWriter::Add(const PackEntryInfo& info, const unsigned char* data, std::uint64_t size,
                     const PackWriteOptions& options, PackEntryResult& result, std::string& error) {
    if (!file_) {
        error = "no pack is open";
        return false;
    }
    std::vector<unsigned char> entry;
    if (!BuildPackEntry(info, data, size, options, entry, result, error)) return false;
    return WriteAll(entry, error);
}

// Write may take fewer bytes than offered: of 1000 it may take 600, and the loop offers the other
// 400. Zero counts as failure. The file is then closed, because a further entry would land behind
// a torn one where a reader could not find it.
bool PackWriter::WriteAll(const std::vector<unsigned char>& bytes, std::string& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = file_->Write(bytes.data() + done, bytes.size() - done);
        if (n == 0) {
            error = "cannot write " + path_ + " (disk full?)";
            file_.reset();
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace suite
