#include "uninstall/folder_order.h"

#include <algorithm>
#include <cstddef>

#include "uninstall/protected_folders.h"

namespace suite {
namespace {

struct Listed {
    // The comparable form, every name followed by a backslash, so that the
    // folders inside a folder are exactly the keys that begin with its key.
    std::string key;
    std::size_t depth = 0;
    std::size_t index = 0;  // its place in the log
    // The latest place in the log of the folder or of any folder inside it:
    // the folder is taken right after that one.
    std::size_t last = 0;
};

Listed MakeListed(const std::string& folder, std::size_t index) {
    const ComparablePath path = MakeComparable(folder);
    Listed listed;
    // "|" cannot stand in a name, so no root runs into the names.
    listed.key = path.root + "|";
    for (const std::string& name : path.names) listed.key += name + "\\";
    listed.depth = path.names.size();
    listed.index = index;
    listed.last = index;
    return listed;
}

// Sets every folder's last place. In key order the folders inside a folder
// follow it directly, so a walk with the chain of enclosing folders on a
// stack closes each folder after everything inside it and hands its latest
// place on to the folder around it.
void FindLastPlaces(std::vector<Listed>& listed) {
    std::vector<std::size_t> byKey(listed.size());
    for (std::size_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
    std::stable_sort(byKey.begin(), byKey.end(),
                     [&](std::size_t a, std::size_t b) { return listed[a].key < listed[b].key; });

    struct Open {
        std::size_t first, end;  // the entries of one key in byKey (a folder listed twice has two)
        std::size_t inside;      // the latest place of a folder inside it
    };
    std::vector<Open> open;
    auto close = [&] {
        const Open group = open.back();
        open.pop_back();
        std::size_t latest = group.inside;
        for (std::size_t k = group.first; k < group.end; ++k) {
            Listed& folder = listed[byKey[k]];
            folder.last = std::max(folder.index, group.inside);
            latest = std::max(latest, folder.index);
        }
        if (!open.empty()) open.back().inside = std::max(open.back().inside, latest);
    };
    for (std::size_t k = 0; k < byKey.size();) {
        const std::string& key = listed[byKey[k]].key;
        std::size_t end = k + 1;
        while (end < byKey.size() && listed[byKey[end]].key == key) ++end;
        while (!open.empty() && key.compare(0, listed[byKey[open.back().first]].key.size(),
                                            listed[byKey[open.back().first]].key) != 0) {
            close();
        }
        open.push_back(Open{k, end, 0});
        k = end;
    }
    while (!open.empty()) close();
}

}  // namespace

std::vector<std::string> OrderDeepestFirst(const std::vector<std::string>& folders) {
    std::vector<Listed> listed;
    listed.reserve(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) listed.push_back(MakeListed(folders[i], i));
    FindLastPlaces(listed);
    // Folders of the same last place all hold the folder at that place (or
    // are it): one chain, taken from the deepest.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.last != b.last) return a.last < b.last;
        return a.depth > b.depth;
    });
    std::vector<std::string> ordered;
    ordered.reserve(folders.size());
    for (const Listed& folder : listed) ordered.push_back(folders[folder.index]);
    return ordered;
}

}  // namespace suite
