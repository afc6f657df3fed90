// The pack reader on arbitrary pack files: it reads entries as the installer
// does, streaming, and whatever it accepts must agree with the same entry
// read whole into memory.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "container/crc32.h"
#include "container/pack_reader.h"
#include "tests/unit/fake_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace suite;
    test::FakeFileSystem files;
    files.AddFile("1", std::string(reinterpret_cast<const char*>(data), size));
    // Short platform reads for text fields exercise the buffer refills.
    if (size > 0 && (data[size - 1] & 1)) files.readPiece = 1 + data[size - 1] % 7;
    {
        // Two readers on the same pack: the installer's, which streams
        // through small buffers, and one that reads each entry whole. They
        // must agree on every entry.
        PackReader reader(files);
        reader.SetStreamBuffers(4096, 512);
        PackReader whole(files);
        whole.SetEntrySizeLimit(1 << 22);
        PackEntry none;   // for the checks that no entry follows
        if (!reader.OpenPack("1")) {
            FUZZ_CHECK(reader.LastPackError() == PackError::Corrupted);
            FUZZ_CHECK(files.openFiles == 0);
            FUZZ_CHECK(!reader.NextEntry(none));
            return 0;
        }
        FUZZ_CHECK(reader.LastPackError() == PackError::None);
        FUZZ_CHECK(whole.OpenPack("1"));
        for (int entry = 0; entry < 64; ++entry) {
            PackEntry fields;
            PackEntry wholeFields;
            const bool more = reader.NextEntry(fields);
            FUZZ_CHECK(whole.NextEntry(wholeFields) == more);
            FUZZ_CHECK(wholeFields.name == fields.name && wholeFields.date == fields.date &&
                       wholeFields.attributes == fields.attributes && wholeFields.size == fields.size);
            if (!more) {
                FUZZ_CHECK(fields.name.empty());
                break;
            }
            FUZZ_CHECK(fields.name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
            bool extract = entry % 2 == 0;
            files.RemoveFile("out");
            bool ok = extract ? reader.ExtractPackEntry("out") : reader.SkipPackBlock();
            bool wholeOk = whole.ReadPackBlock();
            PackError error = reader.LastPackError();
            FUZZ_CHECK(reader.EntrySize() == 0);
            if (!ok) {
                FUZZ_CHECK(error == PackError::CrcMismatch || error == PackError::OutOfMemory ||
                           error == PackError::Corrupted);
                FUZZ_CHECK(!files.Exists("out"));
                // The whole read fails alike, unless its size limit came first.
                FUZZ_CHECK(!wholeOk);
                FUZZ_CHECK(whole.LastPackError() == error || whole.LastPackError() == PackError::OutOfMemory);
                break;
            }
            FUZZ_CHECK(error == PackError::None);
            // A skip checks the stream only where its window holds the entry,
            // and the whole read may meet its size limit.
            if (!wholeOk) {
                FUZZ_CHECK(whole.LastPackError() == PackError::OutOfMemory ||
                           (!extract && whole.LastPackError() == PackError::Corrupted));
                break;
            }
            const PackBlockHeader& h = reader.LastBlockHeader();
            FUZZ_CHECK(whole.EntrySize() == (h.packedSize == 0 ? 0 : h.unpackedSize));
            if (extract) {
                const std::string out = files.Bytes("out");
                FUZZ_CHECK(out.size() == whole.EntrySize());
                FUZZ_CHECK(out.empty() || std::memcmp(out.data(), whole.EntryData(), out.size()) == 0);
            }
        }
        reader.ClosePack();
        whole.ClosePack();
        FUZZ_CHECK(files.openFiles == 0);
        FUZZ_CHECK(!reader.NextEntry(none));
    }

    // The decode step on the input taken as one block held in memory.
    PackReader reader(files);
    reader.SetEntrySizeLimit(1 << 22);
    if (reader.DecodePackBlock(data, size)) {
        PackBlockHeader h = LoadPackBlockHeader(data);
        FUZZ_CHECK(Crc32(data + PackBlockHeaderSize, h.packedSize) == h.crc);
        FUZZ_CHECK(reader.EntrySize() == h.unpackedSize);
        // An empty block leaves no entry buffer to compare.
        if (h.packedSize == h.unpackedSize && h.packedSize != 0)
            FUZZ_CHECK(std::memcmp(reader.EntryData(), data + PackBlockHeaderSize, h.packedSize) == 0);
    }
    return 0;
}
