#include "common/path_names.h"

#include <cstring>
#include <vector>

#include "common/text.h"

namespace suite {
namespace {

// The superscript digits one, two and three of code page 1252, which the
// system reads as COM1 to COM3 and LPT1 to LPT3 as well.
bool IsDeviceDigit(unsigned char c) { return (c >= '0' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3; }


// False when there is no name to check, so "C:" alone is not a path.
bool AllPlain(const std::vector<std::string>& names, std::size_t from) {
    if (names.size() <= from) return false;
    for (std::size_t i = from; i < names.size(); ++i) {
        if (!IsPlainName(names[i])) return false;
    }
    return true;
}

}  // namespace

bool IsReservedDeviceName(const std::string& component) {
    std::string stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$", "KEYBD$"}) {
        if (EqualIgnoringCase(stem, device)) return true;
    }
    const std::string prefix = stem.substr(0, 3);
    return stem.size() == 4 && (EqualIgnoringCase(prefix, "COM") || EqualIgnoringCase(prefix, "LPT")) &&
           IsDeviceDigit(static_cast<unsigned char>(stem[3]));
}

bool IsPlainName(const std::string& component) {
    if (component.empty() || component == "." || component == "..") return false;
    for (char c : component) {
        const auto byte = static_cast<unsigned char>(c);
        // Refusing the colon is what keeps out streams such as "a.txt:b".
        if (byte < 0x20 || std::strchr("\\/:*?\"<>|", byte) != nullptr) return false;
    }
    const char last = component.back();
    if (last == '.' || last == ' ') return false;
    return !IsReservedDeviceName(component);
}

bool IsPlainAbsolutePath(const std::string& path) {
    const std::vector<std::string> parts = SplitAt(path, '\\');
    // "C:" "name" ...
    const std::string& first = parts[0];
    if (first.size() == 2 && first[1] == ':' && IsAsciiLetter(first[0])) {
        return AllPlain(parts, 1);
    }
    // "" "" "server" "share" "name" ...: the server and share are plain names
    // too, which keeps out "\\?\" and "\\.\".
    if (parts.size() >= 5 && parts[0].empty() && parts[1].empty()) return AllPlain(parts, 2);
    return false;
}

std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FilePart(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "C:\a\b\" loses its last backslash and is then cut after the one before "b", giving "C:\a\".
std::string ParentFolder(const std::string& folder) { return FolderPart(WithoutTrailingBackslash(folder)); }

std::string WithTrailingBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

std::string EndingInBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

std::string WithoutTrailingBackslash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '\\') return folder.substr(0, folder.size() - 1);
    return folder;
}

// "C:\" has three characters; shortened to "C:" it would mean the drive's current folder.
std::string FolderToOpen(const std::string& folder) {
    return folder.size() > 3 ? WithoutTrailingBackslash(folder) : folder;
}

}  // namespace suite
