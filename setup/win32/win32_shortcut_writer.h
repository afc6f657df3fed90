#pragma once
// Shortcut files through the shell-link object.

#include "setup/installer_ports.h"

namespace suite {

class Win32ShortcutWriter : public ShortcutWriter {
public:
    // COM is initialised and released around each shortcut.
    int WriteShortcutFile(const ShortcutFile& shortcut) override;
};

}  // namespace suite
