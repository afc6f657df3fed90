#pragma once
// What an installation leaves on the machine, as values a test compares
// before and after: a folder's tree and a key's values.

#include <map>
#include <string>

namespace suite::driver {

// The values under a key of HKEY_LOCAL_MACHINE, each as its type and bytes,
// with "(key)" for the key itself; empty when the key is missing.
std::map<std::string, std::string> KeyValues(const std::string& path);

// Every file and folder under a folder (ending in a backslash) with its
// bytes, date and attribute bits, so that a tree can be compared with
// itself before and after.
std::map<std::string, std::string> Snapshot(const std::string& folder);

}  // namespace suite::driver
