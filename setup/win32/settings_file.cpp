#include "setup/win32/settings_file.h"

#include <vector>

#include "common/win32/file_io.h"
#include "setup/settings_format.h"

namespace suite {

// "Settings" is found by relative name, in the process's current folder.
SettingsResult LoadSettingsFile(SetupSettings& settings) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(SettingsFileName, bytes)) return SettingsResult::CannotOpen;
    return ParseSettings(bytes.data(), bytes.size(), settings);
}

}  // namespace suite
