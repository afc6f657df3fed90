/*
 * Serialises a set of compressed files into one flat file and reads it back, so that two
 * separately built programs can decode the same bytes. The writer assembles the whole image in
 * memory and writes it with one call. The reader loads the whole file, then walks it with a single
 * offset that two small lambdas advance, each checking what is left before it takes anything.
 * Files name their folder by index, so the folder list comes first and its order has to be kept.
 */
#pragma once
// The encoded corpus handed from the native benchmark to the 32-bit one:
// per file its folder, its size, its JC block and its zlib level-9 stream.
// Layout: "JCBENCH1", u32 folder count, per folder u32 length and the name,
// u32 file count, per file u32 folder, size, JC size, zlib size and the two
// streams. All numbers little-endian.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"

namespace suite::bench {

// folder is an index into BlockSet::folders; size is the decoded length, which a decoder needs to
// size its output buffer.
struct EncodedFile {
    std::uint32_t folder = 0;
    std::uint32_t size = 0;
    std::vector<unsigned char> jc;
    std::vector<unsigned char> zlib;
};

struct BlockSet {
    std::vector<std::string> folders;
    std::vector<EncodedFile> files;
};

inline void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
    unsigned char b[4];
    StoreLe32(b, v);
    out.insert(out.end(), b, b + 4);
}

// Returns false if the file cannot be opened, is written short or fails to close; a partial file
// may then remain.
inline bool WriteBlockSet(const std::string& path, const BlockSet& set) {
    std::vector<unsigned char> out(8);
    std::memcpy(out.data(), "JCBENCH1", 8);
    PutU32(out, static_cast<std::uint32_t>(set.folders.size()));
    for (const std::string& f : set.folders) {
        PutU32(out, static_cast<std::uint32_t>(f.size()));
        out.insert(out.end(), f.begin(), f.end());
    }
    PutU32(out, static_cast<std::uint32_t>(set.files.size()));
    for (const EncodedFile& f : set.files) {
        PutU32(out, f.folder);
        PutU32(out, f.size);
        PutU32(out, static_cast<std::uint32_t>(f.jc.size()));
        PutU32(out, static_cast<std::uint32_t>(f.zlib.size()));
        out.insert(out.end(), f.jc.begin(), f.jc.end());
        out.insert(out.end(), f.zlib.begin(), f.zlib.end());
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closing comes first in the expression so that it happens even after a short write; its
    // result counts because buffered data may only reach the disk here.
    return std::fclose(file) == 0 && ok;
}

// On false, set may already hold part of the content and should not be used.
inline bool ReadBlockSet(const std::string& path, BlockSet& set) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::vector<unsigned char> in;
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) in.insert(in.end(), chunk, chunk + n);
    std::fclose(file);
    std::size_t at = 8;
    auto u32 = [&](std::uint32_t& v) {
        // Comparing with what remains, not at + 4 with the size, cannot overflow; it relies on at
        // never passing in.size().
        if (in.size() - at < 4) return false;
        v = LoadLe32(in.data() + at);
        at += 4;
        return true;
    };
    auto bytes = [&](std::uint32_t n, std::vector<unsigned char>& v) {
        if (in.size() - at < n) return false;
        v.assign(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        return true;
    };
    // Must precede the first u32 call: with a 5-byte file, 5 - 8 would wrap to a huge remainder
    // and the bounds check would pass.
    if (in.size() < 8 || std::memcmp(in.data(), "JCBENCH1", 8) != 0) return false;
    std::uint32_t folders = 0;
    if (!u32(folders)) return false;
    set.folders.clear();
    for (std::uint32_t i = 0; i < folders; ++i) {
        std::uint32_t n = 0;
        std::vector<unsigned char> name;
        if (!u32(n) || !bytes(n, name)) return false;
        set.folders.emplace_back(name.begin(), name.end());
    }
    std::uint32_t count = 0;
    if (!u32(count)) return false;
    set.files.assign(count, EncodedFile{});
    for (EncodedFile& f : set.files) {
        std::uint32_t jc = 0;
        std::uint32_t zlib = 0;
        if (!u32(f.folder) || !u32(f.size) || !u32(jc) || !u32(zlib) || !bytes(jc, f.jc) || !bytes(zlib, f.zlib))
            return false;
        // A checked index lets callers use folders[f.folder] directly.
        if (f.folder >= set.folders.size()) return false;
    }
    return true;
}

}  // namespace suite::bench
