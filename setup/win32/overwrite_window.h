#pragma once
// The question whether an existing file is replaced: a window owned by the
// main window, which is disabled while it shows.

#include <windows.h>

#include "installer_ui.h"

namespace suite {

// The question window's control identifiers.
enum OverwriteControl : int {
    OverwriteTextId = 1,
    ExistingLabelId = 2,
    ExistingFileId = 3,
    NewLabelId = 4,
    NewFileId = 5,
    YesButtonId = 6,      // the default button; Return
    YesAllButtonId = 7,
    NoButtonId = 8,       // Escape
    NoAllButtonId = 9,
    CancelButtonId = 10,
};

constexpr int OverwriteWindowWidth = 425;
constexpr int OverwriteWindowHeight = 195;

// Shows the question, plays the system's asterisk sound and waits for one of
// the five buttons; then closes, enables the main window again and makes it
// the active window.
OverwriteAnswer AskOverwriteQuestion(HWND mainWindow, const OverwriteQuestion& question);

// "SystemAsterisk" as an alias sound, asynchronously, without a default sound
// and not while another sound plays.
void PlayAsteriskSound();

}  // namespace suite
