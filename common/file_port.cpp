/*
 * Loads a file into a string, checking its size against the limit before allocating; the path
 * version opens it and delegates.
 */
#include "common/file_port.h"

namespace suite {

bool ReadWholePortFile(FilePort& files, const std::string& path, std::uint64_t maxBytes, std::string& bytes) {
    std::unique_ptr<PortFile> file = files.OpenForReading(path);
    return file && ReadWholeOpenFile(*file, maxBytes, bytes);
}

bool ReadWholeOpenFile(PortFile& file, std::uint64_t maxBytes, std::string& bytes) {
    const std::uint64_t left = file.BytesLeft();
    if (left > maxBytes) return false;
    bytes.assign(static_cast<std::size_t>(left), '\0');
    std::size_t got = 0;
    // One read may deliver less than asked.
    while (got < bytes.size()) {
        const std::size_t n = file.Read(reinterpret_cast<unsigned char*>(&bytes[got]), bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    // An early end or a failed read still returns true, with only the bytes delivered.
    bytes.resize(got);
    return true;
}

}  // namespace suite
