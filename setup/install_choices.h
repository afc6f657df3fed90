#pragma once
// What the user chose for an installation, as one value: filled by the
// wizard from its pages (or by the command line of an unattended run) and
// taken by the driver when the installation starts, so that the
// installation never reads a control.

#include <cstdint>
#include <string>
#include <vector>

namespace suite {

enum class ShortcutOption { ProgramGroup, Desktop, QuickLaunch };

struct InstallChoices {
    std::string folder;               // the installation folder as given
    std::vector<bool> components;     // one per component of the Settings: to be installed
    bool programGroup = false;
    bool desktop = false;
    bool quickLaunch = false;
    std::int32_t language = 0;        // index into the Settings' languages

    bool Component(std::size_t index) const { return index < components.size() && components[index]; }
};

}  // namespace suite
