#pragma once
// The product's full entry in the list of installed programs: beside
// DisplayName and UninstallString, the values the Settings' extension block
// gives and those the installation itself knows (its folder, its size, its
// date, the command of a removal without questions). A Settings file
// without the block registers the two values alone.

#include <cstdint>
#include <string>
#include <vector>

#include "setup/install_context.h"

namespace suite {

// Every value Setup writes under the product's key from these settings, so
// that a rollback can put the key back as it was.
std::vector<std::string> RegistrationValueNames(const SetupSettings& settings);

// Writes the values after DisplayName and UninstallString under key (below
// HKEY_LOCAL_MACHINE); nothing without the extension block. A value the
// block does not give is not written; the icon is expanded. installedBytes:
// the sizes of the files the log lists, as far as this run knows them.
// False unless every value reads back with the type and bytes written.
bool StoreFullEntry(const InstallContext& context, const std::string& key, const std::string& uninstallString,
                    std::uint64_t installedBytes);

}  // namespace suite
