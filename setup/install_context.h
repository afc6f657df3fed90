#pragma once
// What every piece of an installation works with: the settings, the run
// state and the ports, and the texts and macros of the language chosen.

#include <string>

#include "setup/install_choices.h"
#include "setup/installer_ports.h"
#include "setup/run_state.h"
#include "setup/settings.h"

namespace suite {

struct InstallContext {
    SetupSettings& settings;
    RunState& state;
    InstallerPorts ports;
    // What the user chose, from the start of the installation on.
    InstallChoices choices;

    // The current language's texts (an empty set when the index is out of range).
    const LanguageTexts& Texts() const;
    // text with the directory macros expanded for the current language.
    std::string Expand(const std::string& text) const;
};

}  // namespace suite
