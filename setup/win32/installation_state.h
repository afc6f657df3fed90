#pragma once
// The installation's part of the Installer object: the Win32 ports and the
// installation itself, made when the wizard starts it.

#include <memory>

#include "install_driver.h"
#include "shell_link.h"
#include "win32_file_port.h"
#include "win32_file_system.h"

namespace suite {

struct InstallationState {
    InstallationState() = default;
    InstallationState(const InstallationState&) = delete;
    InstallationState& operator=(const InstallationState&) = delete;
    // The copies of replaced files go with the process.
    ~InstallationState() {
        if (installation) installation->DiscardKeptFiles();
    }

    Win32FilePort files;
    Win32FileSystemPort fileSystem;
    Win32ClockPort clock;
    ShellLinkWriter shortcuts;
    std::unique_ptr<InstallerUi> ui;
    std::unique_ptr<InstallDriver> installation;
};

}  // namespace suite
