#pragma once
// Layout constants of the binary "Settings" file, shared by the loader and the
// writer in tools/.

#include <cstddef>
#include <cstdint>

namespace suite {

constexpr const char* SettingsFileName = "Settings";
constexpr const char* SettingsErrorTitle = "INSTALL";
constexpr const char* SettingsErrorText = "Fatal Error in the Settings!";

constexpr int LanguageTextCount = 30;     // texts per language, in file order
constexpr int MaxLanguages = 101;         // lastLanguage is 0 to 100
constexpr int MaxComponents = 101;        // the wizard numbers two controls per component
constexpr int MaxTextLength = 32767;      // a text's length is a signed word

// An installation directory of exactly these two bytes hides the directory
// and shortcut pages.
constexpr const char NoDirectoryPageMarker[] = "\x01\x02";

// After the last item, a record that installers before it never read: the
// text "PackIntegrity" (a word length and its bytes), a word count, then per
// pack its number (word), its length (two longs, low then high) and the
// CRC-32 of its bytes (long).
constexpr const char* PackIntegrityMarker = "PackIntegrity";
constexpr std::size_t PackIntegrityEntryBytes = 2 + 4 + 4 + 4;

}  // namespace suite
