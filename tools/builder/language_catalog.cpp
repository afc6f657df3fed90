/*
 * Parses the embedded language files once, on first use, and keeps the good ones and the
 * complaints about the others in one catalog. The lookup functions hand out references and
 * pointers into that catalog, which stays unchanged until the program ends.
 */
#include "tools/builder/language_catalog.h"

// Must stand before the include. With exceptions off, toml::parse returns a result that is tested
// before its table is taken.
#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include "setup/language_text_table.h"
#include "tools/builder/builtin_languages.h"

namespace suite {
namespace {

struct Catalog {
    std::vector<BuiltinLanguage> languages;
    std::vector<std::string> problems;
};

// On false the language may be partly filled; TheCatalog then drops it and keeps only the problem.
bool ReadLanguage(const BuiltinLanguageFile& file, BuiltinLanguage& language, std::string& problem) {
    toml::parse_result parsed = toml::parse(file.text, std::string(file.fileName));
    if (!parsed) {
        problem = std::string(file.fileName) + ": " + std::string(parsed.error().description());
        return false;
    }
    toml::table& top = parsed.table();
    language.fileName = std::string(file.fileName);
    const auto name = top["name"].value<std::string>();
    const auto id = top["language_id"].value<std::int64_t>();
    const auto codePage = top["code_page"].value<std::int64_t>();
    const toml::table* texts = top["texts"].as_table();
    if (!name || !id || !codePage || texts == nullptr) {
        problem = std::string(file.fileName) + ": needs name, language_id, code_page and [texts]";
        return false;
    }
    language.name = *name;
    language.languageId = static_cast<int>(*id);
    language.codePage = static_cast<int>(*codePage);
    language.texts.languageName = *name;
    // Each row names a key and the field it fills. This loop finds texts that are absent, the one
    // after it finds keys that no row knows, so a file passes only when its texts and the rows
    // agree exactly.
    for (const LanguageTextRow& row : ScriptTextRows()) {
        const auto text = (*texts)[row.scriptKey].value<std::string>();
        if (!text) {
            problem = std::string(file.fileName) + ": no text " + std::string(row.scriptKey);
            return false;
        }
        language.texts.*row.member = *text;
    }
    for (auto&& [key, value] : *texts) {
        (void)value;
        if (FindScriptTextRow(key.str()) == nullptr) {
            problem = std::string(file.fileName) + ": unknown text " + std::string(key.str());
            return false;
        }
    }
    return true;
}

const Catalog& TheCatalog() {
    // A static local is initialised once, even with several threads calling. The vectors do not
    // grow afterwards, so pointers from FindBuiltinLanguage stay valid.
    static const Catalog catalog = [] {
        Catalog c;
        for (const BuiltinLanguageFile& file : BuiltinLanguageFiles()) {
            BuiltinLanguage language;
            std::string problem;
            if (ReadLanguage(file, language, problem)) {
                c.languages.push_back(std::move(language));
            } else {
                c.problems.push_back(problem);
            }
        }
        return c;
    }();
    return catalog;
}

}  // namespace

const std::vector<BuiltinLanguage>& BuiltinLanguages() { return TheCatalog().languages; }
const std::vector<std::string>& BuiltinLanguageProblems() { return TheCatalog().problems; }

const BuiltinLanguage* FindBuiltinLanguage(const std::string& name) {
    for (const BuiltinLanguage& l : BuiltinLanguages()) {
        // The comparison is exact, upper and lower case included.
        if (l.name == name) return &l;
    }
    return nullptr;
}

}  // namespace suite
