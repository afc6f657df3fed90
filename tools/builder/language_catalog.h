#pragma once
// The built-in languages, read from their embedded files.

#include <array>
#include <string>
#include <vector>

#include "settings_format.h"

namespace suite {

struct BuiltinLanguage {
    std::string fileName;
    std::string name;                                  // as the installer's preselection spells it
    int languageId = 0;                                // Windows primary language number
    int codePage = 0;
    std::array<std::string, LanguageTextCount> texts;  // UTF-8; index 0 is the name
};

// Every built-in language in file-name order. A file that cannot be read
// is left out and named in `problems` (the translation test checks that
// there are none).
const std::vector<BuiltinLanguage>& BuiltinLanguages();
const std::vector<std::string>& BuiltinLanguageProblems();
const BuiltinLanguage* FindBuiltinLanguage(const std::string& name);

}  // namespace suite
