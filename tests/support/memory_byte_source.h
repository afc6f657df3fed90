#pragma once
// A file's bytes held in memory as a ByteSource.

#include <cstring>
#include <string>

#include "container/single_file_directory.h"

namespace suite::test {

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(const std::string& bytes) : bytes_(bytes) {}
    std::uint64_t Size() override { return bytes_.size(); }
    bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
        if (position > bytes_.size() || size > bytes_.size() - position) return false;
        if (size != 0) std::memcpy(buffer, bytes_.data() + position, size);
        return true;
    }

private:
    const std::string& bytes_;
};

}  // namespace suite::test
