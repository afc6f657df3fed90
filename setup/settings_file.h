#pragma once
// The "Settings" item, read whole from where the setup's items come from.

#include "setup/settings.h"
#include "setup/setup_source.h"

namespace suite {

SettingsResult LoadSettingsFile(SetupSource& source, SetupSettings& settings);

}  // namespace suite
