#include "tools/builder/setup_items.h"

#include <algorithm>

#include "common/byte_order.h"
#include "container/single_file_format.h"
#include "setup/settings_format.h"
#include "tools/builder/script_reader.h"

namespace suite {
namespace {

// The PE checksum: the image's 16-bit words summed with their carries
// folded in, the checksum's own field taken as zero, plus the length.
std::uint32_t PeChecksum(const std::vector<unsigned char>& image, std::size_t field) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < image.size(); i += 2) {
        std::uint32_t word = image[i] | (i + 1 < image.size() ? static_cast<std::uint32_t>(image[i + 1]) << 8 : 0);
        if (i >= field && i < field + 4) word = 0;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + image.size());
}

// Clears the certificate table's entry of the program's header, found in
// the file it was read from, and makes its checksum anew; false when the
// header is not within the program.
bool ClearSignatureEntry(ByteSource& file, std::vector<unsigned char>& image) {
    PeSignatureFields fields;
    // The checksum stands before the entry: the entry within, both are.
    if (!FindPeSignatureFields(file, fields) || fields.certificateEntry + 8 > image.size()) return false;
    const auto entry = static_cast<std::ptrdiff_t>(fields.certificateEntry);
    std::fill(image.begin() + entry, image.begin() + entry + 8, 0);
    const auto checksum = static_cast<std::size_t>(fields.checksum);
    StoreLe32(image.data() + checksum, PeChecksum(image, checksum));
    return true;
}

}  // namespace

bool SetupItems::Open(BuilderSystem& system, const std::string& path, std::string& error) {
    system_ = &system;
    path_ = path;
    single_.reset();
    if (system.IsFolder(path)) {
        if (system.Exists(JoinPath(path, SettingsFileName))) return true;
        error = path + " is no setup folder: it holds no " + SettingsFileName;
        return false;
    }
    bool opened = false;
    SingleFileDirectory directory = ReadSingleFileAt(system.Files(), path, opened);
    if (!opened) {
        error = "cannot read " + path;
        return false;
    }
    if (!directory.present) {
        error = path + " is neither a setup folder nor a single-file setup";
        return false;
    }
    if (!directory.Usable()) {
        error = path + ": " + SingleFileDamageText(directory.damage);
        return false;
    }
    single_ = std::make_unique<SingleFileItemPort>(system.Files(), path, std::move(directory));
    return true;
}

const std::vector<SingleFileItem>& SetupItems::Items() const {
    static const std::vector<SingleFileItem> none;
    return single_ ? single_->Directory().items : none;
}

FilePort& SetupItems::Files() {
    if (single_) return *single_;
    return system_->Files();
}

std::string SetupItems::ItemPath(const std::string& name) const { return single_ ? name : JoinPath(path_, name); }

std::string SetupItems::Shown(const std::string& name) const {
    return single_ ? path_ + ", item " + name : JoinPath(path_, name);
}

bool SetupItems::Has(const std::string& name) {
    return single_ ? single_->Directory().Find(name) != nullptr : system_->Exists(JoinPath(path_, name));
}

bool SetupItems::Read(const std::string& name, std::vector<unsigned char>& bytes, std::string& error) {
    bytes.clear();
    std::unique_ptr<PortFile> file = Files().OpenForReading(ItemPath(name));
    if (!file) {
        error = "cannot read " + Shown(name);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(file->BytesLeft()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = file->Read(bytes.data() + done, bytes.size() - done);
        if (n == 0) break;
        done += n;
    }
    if (done != bytes.size() || file->BytesLeft() != 0) {
        error = "cannot read all of " + Shown(name);
        return false;
    }
    return true;
}

bool SetupItems::ReadProgram(std::vector<unsigned char>& bytes, std::string& error) {
    bytes.clear();
    if (!single_) {
        error = path_ + " is a folder";
        return false;
    }
    std::uint64_t start = UINT64_MAX;
    for (const SingleFileItem& item : Items()) start = std::min(start, item.offset);
    PortFileBytes file(system_->Files().OpenForReading(path_));
    std::uint64_t contentEnd = 0;
    bytes.resize(static_cast<std::size_t>(start));
    if (!file.IsOpen() || !file.ReadAt(0, bytes.data(), bytes.size()) || !SignedContentEnd(file, contentEnd)) {
        error = "cannot read the Setup program of " + path_;
        return false;
    }
    if (contentEnd < file.Size() && !ClearSignatureEntry(file, bytes)) {
        error = path_ + " is signed, but its Setup program has no PE header that names the signature";
        return false;
    }
    return true;
}

}  // namespace suite
