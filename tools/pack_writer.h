#pragma once
// Writer of pack containers (layout in container/pack_format.h): the inverse of
// the installer's pack reader.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/file_port.h"
#include "tools/jc_encoder.h"

namespace suite {

// How an entry's bytes went into the pack.
enum class PackStorage { Empty, Stored, Jc };

const char* PackStorageName(PackStorage storage);

struct PackEntryResult {
    PackStorage storage = PackStorage::Empty;
    std::uint32_t packedSize = 0;
};

struct PackEntryInfo {
    std::string name;            // relative path, components separated by backslashes
    std::int64_t date = 0;       // the installer's date value: must fit in signed 32 bits
    std::uint32_t attributes = 0;
};

struct PackWriteOptions {
    int level = JcLevelDefault;  // JC encoder level
    bool storeOnly = false;      // never compress
};

// Why a file cannot go into a pack, or "" when it can: a name the installer
// would reject (it must stay inside its folder, and a text field cannot hold
// CR, LF or NUL), a date outside the signed 32-bit range, or a size of 4 GiB
// or more.
std::string PackEntryProblem(const PackEntryInfo& info, std::uint64_t size);

// The four text fields and the block of one entry. The block is stored as
// is when the JC block would not be smaller, and has packed size 0 (and no
// payload or CRC) for an empty file. False with a message when the entry
// cannot be held.
bool BuildPackEntry(const PackEntryInfo& info, const unsigned char* data, std::uint64_t size,
                    const PackWriteOptions& options, std::vector<unsigned char>& entry, PackEntryResult& result,
                    std::string& error);

// The magic field that starts every pack.
std::vector<unsigned char> PackStartBytes();

// Writes a pack file entry by entry; only one entry is held in memory.
class PackWriter {
public:
    explicit PackWriter(FilePort& files) : files_(files) {}

    // Creates (or truncates) the file and writes the magic field.
    bool Create(const std::string& path, std::string& error);
    // Adds one entry; on failure nothing of it has been written unless the
    // write itself failed, which leaves the pack unusable.
    bool Add(const PackEntryInfo& info, const unsigned char* data, std::uint64_t size,
             const PackWriteOptions& options, PackEntryResult& result, std::string& error);
    // Closes the file. The pack ends at the end of the file.
    void Close() { file_.reset(); }

private:
    bool WriteAll(const std::vector<unsigned char>& bytes, std::string& error);

    FilePort& files_;
    std::unique_ptr<PortFile> file_;
    std::string path_;
};

}  // namespace suite
