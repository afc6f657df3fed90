#pragma once
// A single-file setup laid out as setupbuild lays it out: the program's
// bytes, then the items one after another, then their directory and the
// trailer. Plain code, for the native tests and the tests under Wine alike.

#include <string>
#include <utility>
#include <vector>

#include "common/sha256.h"
#include "container/single_file_directory.h"

namespace suite::test {

struct SingleFileLayout {
    std::string file;
    std::vector<SingleFileItem> items;   // where each item lies in file
};

inline SingleFileLayout LayOutSingleFile(const std::string& program,
                                         const std::vector<std::pair<std::string, std::string>>& contents) {
    SingleFileLayout layout{program, {}};
    for (const auto& [name, bytes] : contents) {
        SingleFileItem item;
        item.name = name;
        item.offset = layout.file.size();
        item.length = bytes.size();
        Sha256 digest;
        digest.Update(bytes.data(), bytes.size());
        item.sha256 = digest.Finish();
        layout.items.push_back(item);
        layout.file += bytes;
    }
    layout.file += SingleFileDirectoryBytes(layout.items);
    return layout;
}

}  // namespace suite::test
