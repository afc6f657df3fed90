/*
 * Turns the options into one shell request and passes any process handle to the result, which then
 * owns it.
 */
#include "common/win32/shell_open.h"

#include <windows.h>
#include <shellapi.h>

namespace suite {

ShellOpenResult ShellOpen(const std::string& file, const ShellOpenOptions& options) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // Without SEE_MASK_NOCLOSEPROCESS hProcess would stay null; even with it, a successful open
    // can leave it null.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    info.lpParameters = options.parameters.c_str();
    info.lpDirectory = options.folder.empty() ? nullptr : options.folder.c_str();
    info.nShow = options.hidden ? SW_HIDE : SW_SHOWNORMAL;
    ShellOpenResult result;
    result.started = ShellExecuteExA(&info) != FALSE;
    if (result.started) result.process.reset(info.hProcess);
    return result;
}

}  // namespace suite
