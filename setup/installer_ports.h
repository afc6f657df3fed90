#pragma once
// The ports an installation works through: the system, files and folders,
// the clock, the user interface, the shell's link objects and the source of
// the setup's items.

#include <string>

#include "common/clock_port.h"
#include "common/file_port.h"
#include "common/file_system_port.h"
#include "common/system_port.h"
#include "setup/installer_ui.h"
#include "setup/setup_source.h"

namespace suite {

// The nine values the shell-link object is given, in its order.
struct ShortcutFile {
    std::string target;
    std::string linkFile;
    std::string arguments;
    std::string description;
    std::string workingFolder;
    int showCommand = 1;
    int hotkey = 0;
    std::string iconFile;
    int iconIndex = 0;
};

class ShortcutWriter {
public:
    virtual ~ShortcutWriter() = default;
    // 1 when the link object and its file interface were obtained (the save
    // was attempted), else 0.
    virtual int WriteShortcutFile(const ShortcutFile& shortcut) = 0;
};

struct InstallerPorts {
    SystemPort& system;
    FilePort& files;
    FileSystemPort& fileSystem;
    ClockPort& clock;
    InstallerUi& ui;
    ShortcutWriter& shortcuts;
    SetupSource& source;
};

}  // namespace suite
