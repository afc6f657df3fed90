// The built-in translations: each file is complete, spells its name as the
// installer's preselection does, fits its code page, and keeps the
// placeholders of the English texts.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "setup/language_text_table.h"
#include "setup/wizard_pages.h"
#include "tools/builder/code_page.h"
#include "tools/builder/language_catalog.h"

namespace suite {
namespace {

// Moves on by one character after each find, so overlapping matches count too; "%1 of %1" holds
// "%1" twice.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(BuiltinLanguages, AtLeastThirtyLanguagesReadWithoutProblems) {
    // The streamed message is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(BuiltinLanguageProblems().empty()) << BuiltinLanguageProblems().front();
    EXPECT_GE(BuiltinLanguages().size(), 30u);
    std::set<std::string> names;
    std::set<int> numbers;
    for (const BuiltinLanguage& l : BuiltinLanguages()) {
        // insert reports false in second when the value is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(names.insert(l.name).second) << l.name << " twice";
        EXPECT_TRUE(numbers.insert(l.languageId).second) << l.fileName << ": number used twice";
    }
    ASSERT_NE(FindBuiltinLanguage("English"), nullptr);
}

TEST(BuiltinLanguages, EachNameIsTheSystemsNameForItsNumberInItsCodePage) {
    for (const BuiltinLanguage& l : BuiltinLanguages()) {
        // An assertion that ends the test, since the encoding below needs a known code page.
        ASSERT_TRUE(IsKnownCodePage(l.codePage)) << l.fileName;
        std::string bytes, bad;
        std::size_t at = 0;
        ASSERT_TRUE(EncodeToCodePage(l.codePage, l.name, bytes, at, bad)) << l.fileName;
        // Compared as bytes of the language's code page, the form in which the system's name is
        // given.
        EXPECT_EQ(bytes, SystemLanguageName(l.languageId)) << l.fileName;
    }
}

TEST(BuiltinLanguages, EveryTextFitsItsCodePageAndKeepsTheEnglishPlaceholders) {
    const BuiltinLanguage& english = *FindBuiltinLanguage("English");
    for (const BuiltinLanguage& l : BuiltinLanguages()) {
        // The rows pair a script key with a pointer to the text's member, so a row added to the
        // table is checked here for every language without a change to this test.
        for (const LanguageTextRow& row : ScriptTextRows()) {
            const std::string key(row.scriptKey);
            const std::string& text = l.texts.*row.member;
            const std::string& model = english.texts.*row.member;
            EXPECT_FALSE(text.empty()) << l.fileName << " " << key;
            std::string bytes, bad;
            std::size_t at = 0;
            EXPECT_TRUE(EncodeToCodePage(l.codePage, text, bytes, at, bad))
                << l.fileName << " " << key << ": " << bad << " at " << at;
            for (const char* placeholder : {"%1", "${PRODUCT}"}) {
                // Equal counts catch a placeholder that is lost as well as one that is repeated;
                // their order in the text is free.
                EXPECT_EQ(Count(text, placeholder), Count(model, placeholder))
                    << l.fileName << " " << key << " and its " << placeholder;
            }
            // A row with a logLine becomes a line of the uninstall log, which a line break would
            // split in two.
            if (row.logLine != nullptr) {
                EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << l.fileName << " " << key;
            }
            // The numbers follow these two texts directly.
            if (key == "space_required" || key == "space_available") {
                EXPECT_EQ(text.back(), ' ') << l.fileName;
            }
        }
    }
}

}  // namespace
}  // namespace suite
