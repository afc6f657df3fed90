#pragma once
// The installer's run state, held for the whole process.

#include <cstdint>
#include <string>

#include "setup/macros.h"

namespace suite {

enum class WizardPage : std::int32_t {
    // Negative, so that it sorts before Intro, the page a run state starts with.
    Language = -1,
    Intro = 0,
    Directory = 1,
    Install = 2,
    Finish = 3,
    Shortcut = 4,
};

enum class InstallState : std::int32_t {
    Finished = -1,
    Extracting = 0,
    NextComponent = 1,
};

enum class QuitRequest : std::int32_t {
    KeepRunning = 0,
    CancelRequested = 1,
    Completed = 2,
    // A fatal error ended the installation after its rollback: the program
    // ends as after a cancellation.
    Ended = 3,
};

struct RunState {
    std::int32_t currentLanguage = 0;
    WizardPage page = WizardPage::Intro;
    InstallState installState = InstallState::Extracting;
    QuitRequest quitRequest = QuitRequest::KeepRunning;
    std::string destinationFolder;
    std::int16_t currentOverwriteMode = 0;
    BaseDirectories directories;
};

}  // namespace suite
