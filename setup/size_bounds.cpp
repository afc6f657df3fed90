/*
 * Keeps two running allowances, one for the current component and one for each drive, and
 * subtracts sizes from them as entries are announced. A refused size is not subtracted.
 */
#include "setup/size_bounds.h"

#include <limits>
#include <utility>

#include "common/text.h"

namespace suite {
namespace {

constexpr std::uint64_t RoundingAllowance = std::uint64_t{1} << 20;

}  // namespace

SizeBounds::SizeBounds(FreeSpaceQuery freeSpace) : freeSpace_(std::move(freeSpace)) {}

void SizeBounds::StartComponent(std::int32_t declaredSize) {
    componentBounded_ = declaredSize > 0 && declaredSize != std::numeric_limits<std::int32_t>::max();
    const auto declared = componentBounded_ ? static_cast<std::uint64_t>(declaredSize) : 0;
    // A declared 16,000,000 allows 16,000,000 + 1,000,000 + 1,048,576 = 18,048,576 bytes.
    componentLeft_ = declared + declared / 16 + RoundingAllowance;
}

PackError SizeBounds::CountEntry(std::uint32_t size) {
    if (!componentBounded_) return PackError::None;
    if (size > componentLeft_) return PackError::Corrupted;
    componentLeft_ -= size;
    return PackError::None;
}

PackError SizeBounds::Reserve(const std::string& path, std::uint64_t newBytes) {
    const std::string root = DriveRootOf(path);
    Drive* drive = nullptr;
    for (Drive& known : drives_) {
        if (EqualIgnoringCase(known.root, root)) drive = &known;
    }
    if (drive == nullptr) {
        Drive asked;
        asked.root = root;
        // Without a query, or when it fails, the drive stays unbounded. It is stored all the same,
        // so the root is not asked again and later changes in free space go unseen.
        asked.bounded = freeSpace_ && freeSpace_(root, asked.left);
        drives_.push_back(asked);
        drive = &drives_.back();
    }
    if (!drive->bounded) return PackError::None;
    if (newBytes > drive->left) return PackError::CannotCreate;
    drive->left -= newBytes;
    return PackError::None;
}

}  // namespace suite
