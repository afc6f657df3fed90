#pragma once
// The script's keys of the 30 language texts, in the file order of the
// Settings (index 0 is the language's name, which the script gives as the
// language's own key).

#include <array>
#include <string_view>

#include "settings_format.h"

namespace suite {

constexpr std::array<std::string_view, LanguageTextCount> LanguageTextKeys = {
    "name",
    "intro",
    "finish",
    "directory_label",
    "progress_label",
    "overwrite_question",
    "existing_file_label",
    "new_file_label",
    "overwrite_yes",
    "overwrite_yes_all",
    "overwrite_no",
    "overwrite_no_all",
    "back",
    "next",
    "install",
    "finish_button",
    "cancel",
    "cancel_question",
    "uninstall_confirm",
    "uninstall_close",
    "uninstall_shortcut_name",
    "folder_question",
    "program_group_option",
    "desktop_option",
    "quick_launch_option",
    "space_required",
    "space_available",
    "ask_folders",
    "yes",
    "no",
};

constexpr int IntroTextIndex = 1;
constexpr int FinishTextIndex = 2;

// Texts the uninstall log takes as one line each: no CR, LF or NUL.
constexpr bool IsLogLineText(int index) {
    return index == 18 || index == 19 || index == 21 || index == 27 || index == 28 || index == 29;
}

// The index of a text key, or -1.
constexpr int LanguageTextIndex(std::string_view key) {
    for (int i = 0; i < LanguageTextCount; ++i) {
        if (LanguageTextKeys[static_cast<std::size_t>(i)] == key) return i;
    }
    return -1;
}

}  // namespace suite
