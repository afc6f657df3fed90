#pragma once
// The product's entry in the system's list of installed software, as the
// uninstaller removes it.

#include <string>

namespace suite {

// The key under HKEY_LOCAL_MACHINE that the confirmation run deletes with
// everything below it, or "" when there is none to delete: a product name
// that is empty or holds nothing but backslashes would name the list itself.
std::string UninstallKeyPath(const std::string& productName);

}  // namespace suite
