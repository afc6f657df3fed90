#pragma once
// The items of a single-file Setup.exe, read from its own image (layout in
// container/single_file_format.h) through the one open file the image is
// held by; nothing is extracted, and the files beside it are never read.

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "common/file_port.h"
#include "common/file_system_port.h"
#include "container/single_file_directory.h"
#include "setup/setup_source.h"

namespace suite {

// What the program's image says of the items.
enum class ImageItems {
    None,      // a plain program: the items lie in its folder
    Damaged,   // a single file cut short or changed, or one that cannot be held
    Carried,   // every item checked against its SHA-256, "Settings" among them
};

// Judges the image by its directory (ReadSingleFileDirectory's): a single
// file's items are carried when every one has its SHA-256. programEnd is
// where the program's own bytes end in the file (0: not known); a file
// without a directory that holds more than its program before any
// signature is a single file cut short, or changed at its end.
ImageItems CheckImageItems(ByteSource& image, const SingleFileDirectory& directory, std::uint64_t programEnd);

// The overrides below are defined in this header: the product code is
// built without type information, which the tests' checks of each call need.

// One item of the image as an open file: reads stay within its bytes.
class ImageItemFile final : public PortFile {
public:
    ImageItemFile(ByteSource& image, const SingleFileItem& item) : image_(image), item_(item) {}

    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, item_.length - position_));
        if (n == 0 || !image_.ReadAt(item_.offset + position_, buffer, n)) return 0;
        position_ += n;
        return n;
    }
    std::size_t Write(const unsigned char*, std::size_t) override { return 0; }
    std::uint64_t BytesLeft() override { return item_.length - position_; }

private:
    ByteSource& image_;
    const SingleFileItem& item_;
    std::uint64_t position_ = 0;
};

class ImageSource final : public SetupSource {
public:
    // image: the held file the directory was checked on; files and
    // fileSystem make the copies; imagePath names the items in messages;
    // imageDate (a date value, date_value.h) is a copy's last-write time.
    ImageSource(ByteSource& image, const SingleFileDirectory& directory, FilePort& files, FileSystemPort& fileSystem,
                std::string imagePath, std::int32_t imageDate)
        : image_(image), directory_(directory), files_(files), fileSystem_(fileSystem),
          imagePath_(std::move(imagePath)), imageDate_(imageDate) {}

    std::unique_ptr<PortFile> Open(const std::string& name) override {
        const SingleFileItem* item = directory_.Find(name);
        return std::unique_ptr<PortFile>(item != nullptr ? new (std::nothrow) ImageItemFile(image_, *item) : nullptr);
    }
    PathInfo Examine(const std::string& name) override {
        const SingleFileItem* item = directory_.Find(name);
        return item != nullptr ? PathInfo::File(item->length) : PathInfo::Missing();
    }
    // A new file, attributes as made, dated as the image is.
    bool CopyTo(const std::string& name, const std::string& path) override { return CopyItem(name, path); }
    // The image's path, a backslash and the name, as a path into an archive reads.
    std::string PathOf(const std::string& name) override { return imagePath_ + "\\" + name; }
    std::string FileName(const std::string&) override { return std::string(); }

private:
    bool CopyItem(const std::string& name, const std::string& path);

    ByteSource& image_;
    const SingleFileDirectory& directory_;
    FilePort& files_;
    FileSystemPort& fileSystem_;
    std::string imagePath_;
    std::int32_t imageDate_;
};

}  // namespace suite
