#include "entry_name.h"

#include <cstring>

namespace suite {
namespace {

bool IsForbiddenCharacter(unsigned char c) {
    return c < 0x20 || std::strchr("/:*?\"<>|", c) != nullptr;
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The system takes these names as devices in any folder, whatever follows
// the first dot, and ignores the spaces before that dot.
bool IsDeviceName(const std::string& component) {
    std::string stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    stem = UpperAscii(stem);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
        stem == "CONOUT$") {
        return true;
    }
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0)) {
        // The digits, and the superscript one, two and three of the code page.
        const auto digit = static_cast<unsigned char>(stem[3]);
        return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}

bool IsSafeComponent(const std::string& component) {
    if (component.empty() || component == "." || component == "..") return false;
    const char last = component.back();
    if (last == '.' || last == ' ') return false;
    return !IsDeviceName(component);
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (IsForbiddenCharacter(static_cast<unsigned char>(c))) return false;
    }
    // A leading backslash roots the name (and starts "\\", "\\?\" and "\??\");
    // a trailing one leaves an empty last component.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('\\', start);
        if (!IsSafeComponent(name.substr(start, end == std::string::npos ? std::string::npos : end - start))) {
            return false;
        }
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace suite
