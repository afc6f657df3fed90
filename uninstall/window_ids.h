#pragma once
// The control identifiers of the uninstaller's two windows, which its events
// carry and its tests address.

namespace suite::uninstall_id {

// The confirmation window.
constexpr int ConfirmText = 0;
constexpr int AskFolders = 1;
constexpr int Yes = 2;
constexpr int No = 3;

// The removal window.
constexpr int CloseButton = 0;
constexpr int ProgressList = 1;

}  // namespace suite::uninstall_id
