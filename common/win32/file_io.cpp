/*
 * Reads in chunks of 4096 bytes until ReadFile succeeds with zero bytes, its end-of-file signal.
 * The string overload runs the vector one and copies the result.
 */
#include "common/win32/file_io.h"

#include "common/win32/unique_handle.h"

namespace suite {

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    unsigned char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return false;
        if (got == 0) return true;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

// The caller's string is assigned after a complete read, so a failure leaves its old content in
// place.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::vector<unsigned char> content;
    if (!ReadWholeFile(path, content)) return false;
    bytes.assign(content.begin(), content.end());
    return true;
}

}  // namespace suite
