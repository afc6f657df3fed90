// The installer's process: base directories, settings, and the exit code 0
// that every path ends with.

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "file_io.h"
#include "run_state.h"
#include "settings.h"
#include "win32_system.h"

namespace suite {
namespace {

// "Settings" is found by relative name, in the process's current folder.
SettingsResult LoadSettings(SetupSettings& settings) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(SettingsFileName, bytes)) return SettingsResult::CannotOpen;
    return ParseSettings(bytes.data(), bytes.size(), settings);
}

int RunInstaller() {
    Win32SystemPort system;
    Win32MessagePort messages;
    RunState state;
    SetupSettings settings;

    const char* firstArgument = __argc > 1 ? __argv[1] : nullptr;
    state.directories = ResolveBaseDirectories(system, firstArgument);

    // A file outside the format's limits gets the same message as a missing
    // one: the wizard could not show it, so nothing is installed from it.
    if (LoadSettings(settings) != SettingsResult::Loaded) {
        messages.ShowMessage(SettingsErrorTitle, SettingsErrorText);
        return 0;
    }
    state.currentLanguage = settings.defaultLanguage;
    return 0;
}

}  // namespace
}  // namespace suite

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    suite::RunInstaller();
    return 0;
}
