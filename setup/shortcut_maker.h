#pragma once
// The shortcuts: one link file for each shortcut the user chose, through the
// shell's link objects, in a folder made for it and recorded for the
// uninstaller.

#include <cstdint>
#include <string>
#include <vector>

#include "setup/entry_installer.h"
#include "setup/fatal_error.h"
#include "setup/install_context.h"
#include "setup/rollback_journal.h"
#include "setup/settings.h"

namespace suite {

// ".LNK" appended unless the text after the name's last "." is LNK in any case.
std::string ShortcutFileName(const std::string& name);

class ShortcutMaker {
public:
    ShortcutMaker(const InstallContext& context, EntryInstaller& entries, RollbackJournal& journal,
                  FatalErrorReport& errors);
    ShortcutMaker(const ShortcutMaker&) = delete;
    ShortcutMaker& operator=(const ShortcutMaker&) = delete;

    // The list's label, then each of its shortcuts in folder, in the
    // progress list; an empty line after it when asked for.
    void InstallShortcuts(const std::string& label, const std::string& folder,
                          const std::vector<ShortcutEntry>& list, bool emptyLineAfter);
    // Nothing when the target is missing, a folder or empty.
    void InstallShortcut(const std::string& target, const std::string& folder, const std::string& name,
                         const std::string& iconFile, std::int32_t iconNumber);
    // The product's own folder in the start menu's programs.
    std::string ProgramGroupFolder() const;

private:
    const InstallContext& context_;
    EntryInstaller& entries_;
    RollbackJournal& journal_;
    FatalErrorReport& errors_;
};

}  // namespace suite
