#pragma once
// The 30 texts of a language, one row each in the file order of the Settings:
// where the loader keeps it, the builder's script key, and the uninstall log
// line it becomes, if any. Row 0 is the language's name, which a script gives
// as the language's own key.

#include <array>
#include <string>
#include <string_view>

#include "common/uninstall_log.h"
#include "setup/settings.h"
#include "setup/settings_format.h"

namespace suite {

struct LanguageTextRow {
    std::string LanguageTexts::*member;
    std::string_view scriptKey;
    // The log line this text becomes, which must hold no CR, LF or NUL; null
    // when the text stays in the Settings only.
    std::string UninstallLog::*logLine;
    // Shown in a rich edit: a plain text is made rich text.
    bool richText;
};

constexpr std::array<LanguageTextRow, LanguageTextCount> LanguageTextTable = {{
    {&LanguageTexts::languageName, "name", nullptr, false},
    {&LanguageTexts::introText, "intro", nullptr, true},
    {&LanguageTexts::finishText, "finish", nullptr, true},
    {&LanguageTexts::directoryLabel, "directory_label", nullptr, false},
    {&LanguageTexts::progressLabel, "progress_label", nullptr, false},
    {&LanguageTexts::overwriteText, "overwrite_question", nullptr, false},
    {&LanguageTexts::existingFileLabel, "existing_file_label", nullptr, false},
    {&LanguageTexts::newFileLabel, "new_file_label", nullptr, false},
    {&LanguageTexts::overwriteYesText, "overwrite_yes", nullptr, false},
    {&LanguageTexts::overwriteYesAllText, "overwrite_yes_all", nullptr, false},
    {&LanguageTexts::overwriteNoText, "overwrite_no", nullptr, false},
    {&LanguageTexts::overwriteNoAllText, "overwrite_no_all", nullptr, false},
    {&LanguageTexts::backText, "back", nullptr, false},
    {&LanguageTexts::nextText, "next", nullptr, false},
    {&LanguageTexts::installText, "install", nullptr, false},
    {&LanguageTexts::finishButtonText, "finish_button", nullptr, false},
    {&LanguageTexts::cancelText, "cancel", nullptr, false},
    {&LanguageTexts::cancelQuestion, "cancel_question", nullptr, false},
    {&LanguageTexts::confirmText, "uninstall_confirm", &UninstallLog::confirmText, false},
    {&LanguageTexts::closeText, "uninstall_close", &UninstallLog::closeText, false},
    {&LanguageTexts::uninstallShortcutName, "uninstall_shortcut_name", nullptr, false},
    {&LanguageTexts::folderQuestion, "folder_question", &UninstallLog::folderQuestion, false},
    {&LanguageTexts::programGroupOption, "program_group_option", nullptr, false},
    {&LanguageTexts::desktopOption, "desktop_option", nullptr, false},
    {&LanguageTexts::quickLaunchOption, "quick_launch_option", nullptr, false},
    {&LanguageTexts::spaceRequiredText, "space_required", nullptr, false},
    {&LanguageTexts::spaceAvailableText, "space_available", nullptr, false},
    {&LanguageTexts::askFoldersText, "ask_folders", &UninstallLog::askFoldersText, false},
    {&LanguageTexts::yesText, "yes", &UninstallLog::yesText, false},
    {&LanguageTexts::noText, "no", &UninstallLog::noText, false},
}};

// The rows after the language's name: the texts a script gives by their keys.
struct LanguageTextRows {
    const LanguageTextRow* first;
    const LanguageTextRow* last;
    constexpr const LanguageTextRow* begin() const { return first; }
    constexpr const LanguageTextRow* end() const { return last; }
};
constexpr LanguageTextRows ScriptTextRows() {
    return {LanguageTextTable.data() + 1, LanguageTextTable.data() + LanguageTextTable.size()};
}

// The row of a text's script key, or null (for "name" too).
constexpr const LanguageTextRow* FindScriptTextRow(std::string_view scriptKey) {
    for (const LanguageTextRow& row : ScriptTextRows()) {
        if (row.scriptKey == scriptKey) return &row;
    }
    return nullptr;
}

}  // namespace suite
