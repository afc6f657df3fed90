#pragma once
// A single-file setup read by the tools: the file's bytes as a ByteSource,
// and its items as files of their own, so that the pack reader reads pack
// "1" where it lies inside the file.

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_port.h"
#include "container/single_file_directory.h"

namespace suite {

// The bytes of one open file, its size taken when it is handed over.
class PortFileBytes : public ByteSource {
public:
    explicit PortFileBytes(std::unique_ptr<PortFile> file)
        : file_(std::move(file)), size_(file_ ? file_->BytesLeft() : 0) {}
    bool IsOpen() const { return file_ != nullptr; }
    std::uint64_t Size() override { return size_; }
    bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override;

private:
    std::unique_ptr<PortFile> file_;
    std::uint64_t size_;
};

// The items of the single file at `path`, opened for reading by their
// names (without regard to case). What is written goes to the files of the
// port the items are read through, so that the pack reader extracts an
// item's entries to the disk.
class SingleFileItemPort : public FilePort {
public:
    SingleFileItemPort(FilePort& files, std::string path, SingleFileDirectory directory)
        : files_(files), path_(std::move(path)), directory_(std::move(directory)) {}
    std::unique_ptr<PortFile> OpenForReading(const std::string& name) override;
    std::unique_ptr<PortFile> CreateForWriting(const std::string& path) override {
        return files_.CreateForWriting(path);
    }
    bool Remove(const std::string& path) override { return files_.Remove(path); }
    const SingleFileDirectory& Directory() const { return directory_; }
    const std::string& Path() const { return path_; }

private:
    FilePort& files_;
    std::string path_;
    SingleFileDirectory directory_;
};

// The directory of the file at `path`; `opened` is false when the file
// cannot be opened (the directory is then not present).
SingleFileDirectory ReadSingleFileAt(FilePort& files, const std::string& path, bool& opened);

}  // namespace suite
