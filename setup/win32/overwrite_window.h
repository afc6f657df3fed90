#pragma once
// The question whether an existing file is replaced: a window owned by the
// main window, which is disabled while it shows.

#include <windows.h>

#include "setup/installer_ui.h"

namespace suite {

// The question window's control identifiers, which its events carry and
// its tests address.
namespace overwrite_id {
constexpr int Text = 1;
constexpr int ExistingLabel = 2;
constexpr int ExistingFile = 3;
constexpr int NewLabel = 4;
constexpr int NewFile = 5;
constexpr int Yes = 6;  // the default button; Return
constexpr int YesAll = 7;
constexpr int No = 8;  // Escape
constexpr int NoAll = 9;
constexpr int Cancel = 10;
}  // namespace overwrite_id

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
