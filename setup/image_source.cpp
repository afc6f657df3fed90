#include "setup/image_source.h"

#include "setup/settings_format.h"

namespace suite {
namespace {

constexpr std::uint64_t MaxCopyBytes = 64u << 20;

}  // namespace

ImageItems CheckImageItems(ByteSource& image, const SingleFileDirectory& directory, std::uint64_t programEnd) {
    if (!directory.present) {
        // A program's sections end on its file alignment, where a signer
        // starts the certificate table without padding.
        return programEnd != 0 && directory.contentEnd > programEnd ? ImageItems::Damaged : ImageItems::None;
    }
    std::string item;
    return directory.Usable() && VerifySingleFileItems(image, directory, item) == SingleFileDamage::None &&
                   directory.Find(SettingsFileName) != nullptr
               ? ImageItems::Carried
               : ImageItems::Damaged;
}

bool ImageSource::CopyItem(const std::string& name, const std::string& path) {
    // An uninstaller is small: it is written whole, with one write.
    std::string bytes;
    if (!ReadWhole(name, MaxCopyBytes, bytes)) return false;
    std::unique_ptr<PortFile> to = files_.CreateForWriting(path);
    if (!to || to->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != bytes.size()) {
        return false;
    }
    // The item has no date of its own: it was packed when the image was made.
    const bool dated = to->SetLastWriteDate(imageDate_);
    to.reset();
    if (!dated) fileSystem_.SetFileDate(path, imageDate_);
    return true;
}

}  // namespace suite
