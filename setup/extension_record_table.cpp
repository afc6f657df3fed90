#include "setup/extension_record_table.h"

#include "common/uninstall_log.h"

namespace suite {

std::string ExtensionValueFault(const ExtensionRecordRow& row, const std::string& value) {
    if (value.size() > row.maxLength) {
        return "is " + std::to_string(value.size()) + " " + ExtensionValueTooLongText + " " +
               std::to_string(row.maxLength);
    }
    // A registry text ends at its first zero byte; a line break would be
    // shown inside one line of the list of programs.
    if (HoldsLogLineEnd(value)) return ExtensionValueLineEndText;
    return std::string();
}

}  // namespace suite
