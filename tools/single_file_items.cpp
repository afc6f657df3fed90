/*
 * Presents each item of a single-file setup as a file of its own, by shifting reads by the item's
 * offset and bounding them by its length. The item port looks a name up in its directory and opens
 * the whole file anew for each item, so that items read side by side share neither a handle nor a
 * position. ReadSingleFileAt yields the directory such a port is built with.
 */
#include "tools/single_file_items.h"

#include <algorithm>
#include <new>

namespace suite {
namespace {

// One item: its own read position over the item's bytes in the file.
class ItemFile : public PortFile {
public:
    ItemFile(std::unique_ptr<PortFile> file, std::uint64_t offset, std::uint64_t length)
        : file_(std::move(file)), offset_(offset), length_(length) {}

    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        // Cut to what is left of the item: with length 10 and position 8, a request for 5 bytes
        // reads 2, and the next one returns 0.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, length_ - position_));
        if (n == 0 || !file_->ReadAt(offset_ + position_, buffer, n)) return 0;
        position_ += n;
        return n;
    }
    std::size_t Write(const unsigned char* data, std::size_t size) override {
        (void)data;
        (void)size;
        return 0;
    }
    std::uint64_t BytesLeft() override { return length_ - position_; }
    bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
        // The first test must come first: it keeps the subtraction from wrapping, and subtracting
        // instead of adding keeps a huge size from overflowing.
        if (position > length_ || size > length_ - position) return false;
        return size == 0 || file_->ReadAt(offset_ + position, buffer, size);
    }
    bool Rewind() override {
        position_ = 0;
        return true;
    }

private:
    std::unique_ptr<PortFile> file_;
    std::uint64_t offset_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
};

}  // namespace

bool PortFileBytes::ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) {
    if (!file_ || position > size_ || size > size_ - position) return false;
    return size == 0 || file_->ReadAt(position, buffer, size);
}

std::unique_ptr<PortFile> SingleFileItemPort::OpenForReading(const std::string& name) {
    const SingleFileItem* item = directory_.Find(name);
    if (item == nullptr) return nullptr;
    std::unique_ptr<PortFile> file = files_.OpenForReading(path_);
    if (!file) return nullptr;
    return std::unique_ptr<PortFile>(new (std::nothrow) ItemFile(std::move(file), item->offset, item->length));
}

SingleFileDirectory ReadSingleFileAt(FilePort& files, const std::string& path, bool& opened) {
    PortFileBytes bytes(files.OpenForReading(path));
    opened = bytes.IsOpen();
    if (!opened) return SingleFileDirectory();
    return ReadSingleFileDirectory(bytes);
}

}  // namespace suite
