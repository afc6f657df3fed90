#include "container/entry_name.h"

#include "common/path_names.h"

namespace suite {

bool IsSafeEntryName(const std::string& name) {
    if (name.empty()) return false;
    // A leading backslash roots the name (and starts "\\", "\\?\" and "\??\");
    // a trailing one leaves an empty last component.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('\\', start);
        if (!IsPlainName(name.substr(start, end == std::string::npos ? std::string::npos : end - start))) {
            return false;
        }
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace suite
