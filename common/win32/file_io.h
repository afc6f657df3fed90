#pragma once
// Whole-file reads on the Win32 API.

#include <string>
#include <vector>

namespace suite {

// Opens an existing file for reading while others may read it too, and reads
// it whole. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace suite
