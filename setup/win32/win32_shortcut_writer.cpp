/*
 * Fills a Windows shell-link object from the fields of a ShortcutFile, then asks the same object
 * for its file interface and saves it as a link file. Gives 0 when the object or that interface
 * cannot be had.
 */
#include "setup/win32/win32_shortcut_writer.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "common/win32/com_ptr.h"

namespace suite {
namespace {

constexpr int LinkPathUnits = 1000;   // UTF-16 units, terminator included

}  // namespace

int Win32ShortcutWriter::WriteShortcutFile(const ShortcutFile& shortcut) {
    // Declared before the two interface pointers, so that it is destroyed after them: both have to
    // be released while COM is still initialised.
    ComScope com;
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put()))) {
        return 0;
    }
    link->SetPath(shortcut.target.c_str());
    link->SetArguments(shortcut.arguments.c_str());
    link->SetWorkingDirectory(shortcut.workingFolder.c_str());
    link->SetDescription(shortcut.description.c_str());
    link->SetShowCmd(shortcut.showCommand);
    link->SetHotkey(static_cast<WORD>(shortcut.hotkey));
    link->SetIconLocation(shortcut.iconFile.c_str(), shortcut.iconIndex);

    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put()))) return 0;
    WCHAR path[LinkPathUnits] = {};
    // A path that does not fit is not saved under a cut-off name.
    if (MultiByteToWideChar(CP_ACP, 0, shortcut.linkFile.c_str(), -1, path, LinkPathUnits) != 0) {
        file->Save(path, TRUE);
    }
    return 1;
}

}  // namespace suite
