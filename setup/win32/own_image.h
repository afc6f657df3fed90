#pragma once
// Setup's own program file as the bytes of a single-file setup: opened once
// at start-up and read through that handle alone. Others may read it
// meanwhile, never write, rename or delete it, so the items checked are the
// items installed.

#include <cstdint>
#include <string>

#include "common/win32/unique_handle.h"
#include "container/single_file_directory.h"
#include "setup/image_source.h"

namespace suite {

class OwnImage final : public ByteSource {
public:
    // Opens the program's file; false when the system cannot.
    bool Open();
    void Close() { file_.reset(); }
    const std::string& Path() const { return path_; }
    // The file's last-write time as a date value; 0 when closed.
    std::int32_t LastWriteDate() const;

    std::uint64_t Size() override { return size_; }
    bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override;

private:
    UniqueFile file_;
    std::string path_;
    std::uint64_t size_ = 0;
};

// The directory of the program's file, opened; none when it cannot be
// opened (on Windows only a file whose name the code page cannot spell),
// which is taken for a plain program, as every Setup before single files
// took itself.
SingleFileDirectory ReadOwnDirectory(OwnImage& image);
// The image's items: a plain program's file is closed again (its items lie
// in its folder); a single file stays held for the whole run.
ImageItems CheckOwnImage(OwnImage& image, const SingleFileDirectory& directory);

}  // namespace suite
