#pragma once
// The installer's run state, held for the whole process.

#include <cstdint>
#include <string>

#include "macros.h"

namespace suite {

enum WizardPage : std::int32_t {
    LanguagePage = -1,
    IntroPage = 0,
    DirectoryPage = 1,
    InstallPage = 2,
    FinishPage = 3,
    ShortcutPage = 4,
};

enum InstallState : std::int32_t {
    Finished = -1,
    Extracting = 0,
    NextComponent = 1,
};

enum QuitRequest : std::int32_t {
    KeepRunning = 0,
    CancelRequested = 1,
    Completed = 2,
};

struct RunState {
    std::int32_t currentLanguage = 0;
    WizardPage page = IntroPage;
    std::int32_t installState = 0;
    std::int32_t quitRequest = KeepRunning;
    std::string destinationFolder;
    std::int16_t currentOverwriteMode = 0;
    BaseDirectories directories;
};

}  // namespace suite
