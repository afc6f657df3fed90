#pragma once
// The "Settings" file of the process's current folder, where Setup finds it.

#include "setup/settings.h"

namespace suite {

SettingsResult LoadSettingsFile(SetupSettings& settings);

}  // namespace suite
