/*
 * Builds a single file by writing the Setup program, the parts behind it and a directory of the
 * parts, and can read such a file back. WriteSingleFile records each part's name, offset, length
 * and SHA-256 as it copies; SingleFileHolds takes that record and demands that the file's
 * directory and bytes still match it.
 */
#include "tools/builder/single_file_writer.h"

#include <memory>

#include "common/sha256.h"
#include "tools/single_file_items.h"

namespace suite {
namespace {

constexpr std::size_t CopyChunkBytes = 1 << 20;

// Appends the whole file at `path` to `out`; its length and, when asked,
// its SHA-256.
bool Append(FilePort& files, const std::string& path, PortFile& out, std::string& chunk, std::uint64_t& length,
            Sha256* digest, std::string& error) {
    std::unique_ptr<PortFile> in = files.OpenForReading(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Taken before the first read. A read of 0 bytes ends the loop whatever its cause, so only
    // this length tells a copy cut short from a whole one.
    const std::uint64_t expected = in->BytesLeft();
    unsigned char* buffer = reinterpret_cast<unsigned char*>(&chunk[0]);
    length = 0;
    for (;;) {
        const std::size_t n = in->Read(buffer, chunk.size());
        if (n == 0) break;
        if (digest != nullptr) digest->Update(buffer, n);
        if (out.Write(buffer, n) != n) {
            error = "cannot write the single file";
            return false;
        }
        length += n;
    }
    if (length != expected) {
        error = "cannot read all of " + path;
        return false;
    }
    return true;
}

// Order counts: the same items in another order are not the same list.
bool SameItems(const std::vector<SingleFileItem>& a, const std::vector<SingleFileItem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].offset != b[i].offset || a[i].length != b[i].length ||
            a[i].sha256 != b[i].sha256)
            return false;
    }
    return true;
}

}  // namespace

// With a program of 1000 bytes and parts of 300 and 50, the items lie at 1000 and 1300 and the
// directory at 1350. On false, `placed` may hold the parts copied so far and the output may be
// incomplete.
bool WriteSingleFile(FilePort& files, const std::string& program, const std::vector<SingleFilePart>& parts,
                     const std::string& output, std::vector<SingleFileItem>& placed, std::string& error) {
    placed.clear();
    std::unique_ptr<PortFile> out = files.CreateForWriting(output);
    if (!out) {
        error = "cannot create " + output;
        return false;
    }
    std::string chunk(CopyChunkBytes, '\0');
    std::uint64_t offset = 0;
    // The program's length lands in `offset` and so becomes the first item's place. It gets no
    // digest, as the directory lists the parts only.
    if (!Append(files, program, *out, chunk, offset, nullptr, error)) return false;
    for (const SingleFilePart& part : parts) {
        SingleFileItem item;
        item.name = part.name;
        item.offset = offset;
        Sha256 digest;
        if (!Append(files, part.path, *out, chunk, item.length, &digest, error)) return false;
        item.sha256 = digest.Finish();
        offset += item.length;
        placed.push_back(item);
    }
    const std::string directory = SingleFileDirectoryBytes(placed);
    const auto* bytes = reinterpret_cast<const unsigned char*>(directory.data());
    // The flush belongs to the test: success is reported only once it has worked too.
    if (out->Write(bytes, directory.size()) != directory.size() || !out->Flush()) {
        error = "cannot write the single file";
        return false;
    }
    return true;
}

bool SingleFileHolds(FilePort& files, const std::string& path, const std::vector<SingleFileItem>& placed,
                     std::string& error) {
    PortFileBytes bytes(files.OpenForReading(path));
    if (!bytes.IsOpen()) {
        error = "cannot read " + path;
        return false;
    }
    const SingleFileDirectory directory = ReadSingleFileDirectory(bytes);
    if (!directory.present) {
        error = "its directory is gone";
        return false;
    }
    if (!directory.Usable()) {
        error = SingleFileDamageText(directory.damage);
        return false;
    }
    // Must be tested besides the digests, which are compared with the file's own directory: a file
    // with other items and a matching directory would pass that check alone.
    if (!SameItems(directory.items, placed)) {
        error = "its directory names other items than were placed";
        return false;
    }
    std::string item;
    const SingleFileDamage damage = VerifySingleFileItems(bytes, directory, item);
    if (damage != SingleFileDamage::None) {
        error = item + ": " + SingleFileDamageText(damage);
        return false;
    }
    return true;
}

}  // namespace suite
