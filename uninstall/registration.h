#pragma once
// The product's entry in the system's list of installed software, as the
// uninstaller removes it.

#include <string>

#include "common/file_system_port.h"

namespace suite {

// The key under HKEY_LOCAL_MACHINE that the confirmation run deletes with
// everything below it, or "" when there is none to delete: a product name
// that is empty or holds nothing but backslashes would name the list itself.
std::string UninstallKeyPath(const std::string& productName);

// True when a registration's UninstallString (spaces and quotes around it
// aside) names the uninstaller: the same file however either is spelt, as far
// as the system can tell (its canonical path), else the same full long path.
bool NamesUninstaller(FileSystemPort& fileSystem, const std::string& uninstallString, const std::string& uninstaller);

}  // namespace suite
