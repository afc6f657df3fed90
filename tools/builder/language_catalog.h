#pragma once
// The built-in languages, read from their embedded files.

#include <string>
#include <vector>

#include "setup/settings.h"

namespace suite {

struct BuiltinLanguage {
    std::string fileName;
    std::string name;                                  // as the installer's preselection spells it
    int languageId = 0;                                // Windows primary language number
    int codePage = 0;
    LanguageTexts texts;                               // UTF-8; languageName is the name
};

// Every built-in language in file-name order. A file that cannot be read
// is left out and named in `problems` (the translation test checks that
// there are none).
const std::vector<BuiltinLanguage>& BuiltinLanguages();
const std::vector<std::string>& BuiltinLanguageProblems();
const BuiltinLanguage* FindBuiltinLanguage(const std::string& name);

}  // namespace suite
