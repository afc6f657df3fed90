/*
 * Builds the fatal-error text from a pack error code; a code without a message gives an empty
 * string, never a half-filled report.
 */
#include "setup/fatal_error.h"

#include "container/pack_format.h"

namespace suite {

const char* FatalErrorMessage(int code) { return PackErrorText(static_cast<PackError>(code)); }

std::string FatalErrorText(int code, const std::string& path) {
    const char* message = FatalErrorMessage(code);
    if (message == nullptr) return std::string();
    return std::string("Fatal Error!\n") + message + "\n" + path + "\nInstall aborted.";
}

}  // namespace suite
