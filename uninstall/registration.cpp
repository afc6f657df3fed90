/*
 * Appends the product name to a fixed registry key prefix.
 */
#include "uninstall/registration.h"

#include "common/uninstall_log.h"

namespace suite {

std::string UninstallKeyPath(const std::string& productName) {
    // An empty name yields npos too.
    if (productName.find_first_not_of('\\') == std::string::npos) return std::string();
    return UninstallKeyPrefix + productName;
}

}  // namespace suite
