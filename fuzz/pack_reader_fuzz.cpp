// The pack reader on arbitrary pack files: it reads entries as the installer
// does, and whatever it accepts must agree with the block it read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "crc32.h"
#include "fuzz_check.h"
#include "hex_value.h"
#include "memory_file_port.h"
#include "pack_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace suite;
    test::MemoryFilePort files;
    files.files["1"].assign(data, data + size);
    // Short platform reads for text fields exercise the buffer refills.
    if (size > 0 && (data[size - 1] & 1)) files.maxReadPiece = 1 + data[size - 1] % 7;
    {
        PackReader reader(files);
        reader.SetEntrySizeLimit(1 << 22);
        if (!reader.OpenPack("1")) {
            FUZZ_CHECK(reader.LastPackError() == PackError::Corrupted);
            FUZZ_CHECK(files.openFiles == 0);
            FUZZ_CHECK(reader.ReadPackString().empty());
            return 0;
        }
        FUZZ_CHECK(reader.LastPackError() == PackError::None);
        for (int entry = 0; entry < 64; ++entry) {
            std::string name = reader.ReadPackString();
            if (name.empty()) break;
            FUZZ_CHECK(name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
            HexValue(reader.ReadPackString());
            HexValue(reader.ReadPackString());
            HexValue(reader.ReadPackString());
            bool extract = entry % 2 == 0;
            bool ok = extract ? reader.ExtractPackEntry("out") : reader.ReadPackBlock();
            PackError error = reader.LastPackError();
            if (!ok) {
                FUZZ_CHECK(error == PackError::CrcMismatch || error == PackError::OutOfMemory ||
                           error == PackError::Corrupted);
                FUZZ_CHECK(reader.EntrySize() == 0);
                break;
            }
            FUZZ_CHECK(error == PackError::None);
            const PackBlockHeader& h = reader.LastBlockHeader();
            if (h.packedSize == 0) {
                FUZZ_CHECK(reader.EntrySize() == 0);
            } else {
                FUZZ_CHECK(reader.EntrySize() == h.unpackedSize);
                FUZZ_CHECK(reader.EntryData() != nullptr);
            }
            if (extract) {
                const auto& out = files.files["out"];
                FUZZ_CHECK(out.size() == reader.EntrySize());
                FUZZ_CHECK(out.empty() || std::memcmp(out.data(), reader.EntryData(), out.size()) == 0);
            }
        }
        reader.ClosePack();
        FUZZ_CHECK(files.openFiles == 0);
        FUZZ_CHECK(reader.ReadPackString().empty());
    }

    // The decode step on the input taken as one block held in memory.
    PackReader reader(files);
    reader.SetEntrySizeLimit(1 << 22);
    if (reader.DecodePackBlock(data, size)) {
        PackBlockHeader h = LoadPackBlockHeader(data);
        FUZZ_CHECK(Crc32(data + PackBlockHeaderSize, h.packedSize) == h.crc);
        FUZZ_CHECK(reader.EntrySize() == h.unpackedSize);
        if (h.packedSize == h.unpackedSize)
            FUZZ_CHECK(std::memcmp(reader.EntryData(), data + PackBlockHeaderSize, h.packedSize) == 0);
    }
    return 0;
}
