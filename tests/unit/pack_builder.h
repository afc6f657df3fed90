#pragma once
// Assembles pack files for tests and seed inputs, byte by byte as the
// format lays them out, so that a test can also build damaged ones.

#include <cstdint>
#include <string>
#include <vector>

#include "container/crc32.h"
#include "container/hex_value.h"
#include "container/pack_format.h"

namespace suite::test {

using PackBytes = std::vector<unsigned char>;

class PackBuilder {
public:
    explicit PackBuilder(const std::string& magicLine = std::string(PackMagic) + "\r\n") { Text(magicLine); }

    PackBuilder& Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }

    PackBuilder& Raw(const PackBytes& raw) {
        bytes_.insert(bytes_.end(), raw.begin(), raw.end());
        return *this;
    }

    // The four fields, each ended by `terminator`.
    PackBuilder& Fields(const std::string& name, std::uint32_t date, std::uint32_t attributes,
                        std::uint32_t size, const std::string& terminator = "\r\n") {
        return Text(name + terminator + HexText(date) + terminator + HexText(attributes) + terminator +
                    HexText(size) + terminator);
    }

    // A block header and payload; the CRC is the payload's unless given.
    PackBuilder& Block(const PackBytes& payload, std::uint32_t unpackedSize) {
        return Block(payload, static_cast<std::uint32_t>(payload.size()), unpackedSize,
                     Crc32(payload.data(), payload.size()));
    }

    PackBuilder& Block(const PackBytes& payload, std::uint32_t packedSize, std::uint32_t unpackedSize,
                       std::uint32_t crc) {
        unsigned char header[PackBlockHeaderSize];
        StorePackBlockHeader(header, PackBlockHeader{packedSize, unpackedSize, crc});
        bytes_.insert(bytes_.end(), header, header + sizeof header);
        return Raw(payload);
    }

    PackBuilder& StoredEntry(const std::string& name, const std::string& content) {
        Fields(name, 0x3A000000, 0x20, static_cast<std::uint32_t>(content.size()));
        PackBytes payload(content.begin(), content.end());
        if (payload.empty()) return Block(payload, 0, 0, 0);
        return Block(payload, static_cast<std::uint32_t>(payload.size()));
    }

    const PackBytes& Bytes() const { return bytes_; }

private:
    PackBytes bytes_;
};

}  // namespace suite::test
