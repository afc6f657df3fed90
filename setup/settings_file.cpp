/*
 * Reads the Settings item whole, with no size limit, and parses it; an item that cannot be read
 * gives CannotOpen and leaves settings untouched.
 */
#include "setup/settings_file.h"

#include <limits>
#include <string>

#include "setup/settings_format.h"

namespace suite {

SettingsResult LoadSettingsFile(SetupSource& source, SetupSettings& settings) {
    std::string bytes;
    if (!source.ReadWhole(SettingsFileName, std::numeric_limits<std::uint64_t>::max(), bytes)) {
        return SettingsResult::CannotOpen;
    }
    return ParseSettings(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), settings);
}

}  // namespace suite
