/*
 * Implements the file port on C streams. The opening functions obtain a FILE*, and a StdioFile
 * then owns it and closes it on destruction; until that object exists, each failure path has to
 * close the stream itself. StdioFile counts position and size on its own, so BytesLeft needs no
 * seek.
 */
#include "common/stdio_file_port.h"

#include <cstdio>
#include <new>

namespace suite {
namespace {

// Uses the 64-bit seek on Windows, where fseek's long offset would stop at 2 GB.
bool SeekTo(std::FILE* f, std::uint64_t position, int from) {
#if defined(_WIN32)
    return _fseeki64(f, static_cast<long long>(position), from) == 0;
#else
    return fseeko(f, static_cast<off_t>(position), from) == 0;
#endif
}

bool FileSize(std::FILE* f, std::uint64_t& size) {
#if defined(_WIN32)
    if (_fseeki64(f, 0, SEEK_END) != 0) return false;
    long long end = _ftelli64(f);
    // The rewind matters as much as the size: StdioFile starts with position_ 0, so the stream
    // must stand there too.
    if (end < 0 || _fseeki64(f, 0, SEEK_SET) != 0) return false;
#else
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    off_t end = ftello(f);
    if (end < 0 || fseeko(f, 0, SEEK_SET) != 0) return false;
#endif
    size = static_cast<std::uint64_t>(end);
    return true;
}

class StdioFile : public PortFile {
public:
    StdioFile(std::FILE* f, std::uint64_t size) : file_(f), size_(size) {}
    ~StdioFile() override { std::fclose(file_); }
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        std::size_t got = std::fread(buffer, 1, size, file_);
        position_ += got;
        return got;
    }
    std::size_t Write(const unsigned char* data, std::size_t size) override {
        std::size_t put = std::fwrite(data, 1, size, file_);
        // A failed flush reports 0 bytes even if fwrite accepted them all, and leaves position_
        // unchanged.
        if (std::fflush(file_) != 0) return 0;
        position_ += put;
        if (position_ > size_) size_ = position_;
        return put;
    }
    // The size is the one known at opening or reached by writing; reading beyond it gives 0
    // instead of a wrapped unsigned difference.
    std::uint64_t BytesLeft() override { return size_ > position_ ? size_ - position_ : 0; }
    // Writes flush as they go, so a seek may turn the stream to reading;
    // the seek back to the end turns it to writing again.
    bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
        if (!SeekTo(file_, position, SEEK_SET)) return false;
        const std::size_t got = std::fread(buffer, 1, size, file_);
        // The seek back comes before the length test, so a short read also leaves the stream at
        // the end, ready for the next Write. position_ is not touched.
        return SeekTo(file_, 0, SEEK_END) && got == size;
    }

private:
    std::FILE* file_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<PortFile> StdioFilePort::OpenForReading(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::uint64_t size = 0;
    if (!FileSize(f, size)) {
        std::fclose(f);
        return nullptr;
    }
    std::unique_ptr<PortFile> file(new (std::nothrow) StdioFile(f, size));
    if (!file) std::fclose(f);
    return file;
}

std::unique_ptr<PortFile> StdioFilePort::CreateForWriting(const std::string& path) { return Create(path, "wb"); }

// "w+b" truncates as "wb" does but also permits reading, which ReadAt needs.
std::unique_ptr<PortFile> StdioFilePort::CreateForReadBack(const std::string& path) { return Create(path, "w+b"); }

bool StdioFilePort::Remove(const std::string& path) { return std::remove(path.c_str()) == 0; }

std::unique_ptr<PortFile> StdioFilePort::Create(const std::string& path, const char* mode) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return nullptr;
    // Both modes start with an empty file, hence size 0. The nothrow form gives null when memory
    // runs out, so the stream can still be closed.
    std::unique_ptr<PortFile> file(new (std::nothrow) StdioFile(f, 0));
    if (!file) std::fclose(f);
    return file;
}

}  // namespace suite
