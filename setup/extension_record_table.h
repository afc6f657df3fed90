#pragma once
// The records of the Settings' extension block that this installer knows,
// one row each: the record's tag, where the loader keeps it, the setupbuild
// script key in [product] that gives it, the value of the product's
// registration it becomes, and the most bytes it may hold. The loader, the
// writer, setupbuild's script reader and its dump all work from this table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "setup/settings.h"
#include "setup/settings_format.h"

namespace suite {

struct ExtensionRecordRow {
    std::uint16_t tag;
    std::string ProductDetails::*member;
    const char* scriptKey;
    const char* registryValue;
    std::size_t maxLength;
    // A path whose directory macros Setup expands when it registers the product.
    bool directoryMacros;
};

// A path is held to what a path can be before its macros are expanded, an
// address to what browsers take.
constexpr std::array<ExtensionRecordRow, 6> ExtensionRecordTable = {{
    {1, &ProductDetails::displayVersion, "version", "DisplayVersion", 64, false},
    {2, &ProductDetails::publisher, "publisher", "Publisher", 259, false},
    {3, &ProductDetails::urlInfoAbout, "url", "URLInfoAbout", 2083, false},
    {4, &ProductDetails::helpLink, "help_url", "HelpLink", 2083, false},
    {5, &ProductDetails::displayIcon, "icon", "DisplayIcon", 259, true},
    {6, &ProductDetails::comments, "comments", "Comments", 1024, false},
}};

// The row of a tag, or null for a tag this installer does not know.
constexpr const ExtensionRecordRow* FindExtensionRecord(std::uint16_t tag) {
    for (const ExtensionRecordRow& row : ExtensionRecordTable) {
        if (row.tag == tag) return &row;
    }
    return nullptr;
}

// What is wrong with a value for the row, as a text that follows the value's
// name ("is 300 bytes long; ..."); empty when the block can hold it.
std::string ExtensionValueFault(const ExtensionRecordRow& row, const std::string& value);

}  // namespace suite
