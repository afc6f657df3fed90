/*
 * Turns a shortcut's target, name and icon into a link file written through the shortcuts port.
 * InstallShortcuts walks a list and hands each entry to InstallShortcut, which can also be called
 * alone for a single link. There the path checks, the folder and the journal entries come before
 * the write, and a refusal by one of them ends the call with no link written.
 */
#include "setup/shortcut_maker.h"

#include "common/directories.h"
#include "common/file_operations.h"
#include "common/path_names.h"
#include "common/text.h"

namespace suite {

std::string ShortcutFileName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // "Tool.lnk" comes back unchanged, while "Tool 2.0" has "0" after its last dot and becomes
    // "Tool 2.0.LNK".
    if (dot != std::string::npos && EqualIgnoringCase(name.substr(dot + 1), "LNK")) return name;
    return name + ".LNK";
}

ShortcutMaker::ShortcutMaker(const InstallContext& context, EntryInstaller& entries, RollbackJournal& journal,
                             FatalErrorReport& errors)
    : context_(context), entries_(entries), journal_(journal), errors_(errors) {}

std::string ShortcutMaker::ProgramGroupFolder() const {
    return ResolveDirectory(context_.ports.system, ShellPrograms) + context_.settings.productName + "\\";
}

void ShortcutMaker::InstallShortcuts(const std::string& label, const std::string& folder,
                                     const std::vector<ShortcutEntry>& list, bool emptyLineAfter) {
    InstallerUi& ui = context_.ports.ui;
    ui.AppendProgressLine(label);
    const auto language = static_cast<std::size_t>(context_.state.currentLanguage);
    for (const ShortcutEntry& entry : list) {
        // InstallShortcut returns nothing, so a fatal error in one entry is noticed here, before
        // the next one is tried.
        if (errors_.Ended()) return;
        // A language index beyond the entry's names gives an empty name instead of a read past the
        // end.
        InstallShortcut(entry.target, folder, language < entry.name.size() ? entry.name[language] : std::string(),
                        entry.iconFile, entry.iconNumber);
    }
    if (emptyLineAfter) ui.AppendProgressLine("");
}

void ShortcutMaker::InstallShortcut(const std::string& target, const std::string& folder, const std::string& name,
                                    const std::string& iconFile, std::int32_t iconNumber) {
    const std::string expandedTarget = context_.Expand(target);
    std::string icon = expandedTarget;
    // Icon numbers count from 1 and the link's index from 0: the default 1 becomes index 0 of the
    // target itself.
    std::int32_t number = 1;
    if (!iconFile.empty()) {
        icon = context_.Expand(iconFile);
        number = iconNumber;
    }
    if (!context_.ports.fileSystem.Examine(expandedTarget).IsFileWithContent()) return;

    const std::string linkFile = folder + ShortcutFileName(name);
    // The shell's folders are the user's and may well be links; the product's
    // program group inside them is ours.
    const std::string programs = ResolveDirectory(context_.ports.system, ShellPrograms);
    const bool inPrograms = programs.size() > 1 && folder.size() > programs.size() &&
                            StartsWithIgnoringCase(folder, programs);
    if (!entries_.RefuseLink(linkFile, inPrograms ? programs : folder) || !journal_.CreateFolders(folder)) return;
    // An existing link has to be put aside before the write replaces it, and the new path is
    // recorded before the file is made.
    if (!journal_.KeepAside(linkFile)) return;
    journal_.RecordFile(linkFile);

    ShortcutFile shortcut;
    shortcut.target = expandedTarget;
    shortcut.linkFile = linkFile;
    shortcut.workingFolder = FolderPart(expandedTarget);
    shortcut.showCommand = 1;
    shortcut.hotkey = 0;
    shortcut.iconFile = icon;
    shortcut.iconIndex = number - 1;
    context_.ports.shortcuts.WriteShortcutFile(shortcut);
    context_.ports.ui.AppendProgressLine(linkFile);
}

}  // namespace suite
