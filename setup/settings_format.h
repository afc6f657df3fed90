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

// After the last record (the integrity record when there is one), the
// extension block, which installers before it never read either: the text
// "SettingsExtensions" (a word length and its bytes), a word version, a long
// count of the bytes of the records that follow, then the records, each a
// word tag, a long length and that many bytes. A reader skips a tag it does
// not know by its length, so that later records need no new version; a block
// of another version is left unread as a whole. extension_record_table.h
// gives the known tags.
constexpr const char* ExtensionBlockMarker = "SettingsExtensions";
constexpr std::int16_t ExtensionBlockVersion = 1;
constexpr std::size_t ExtensionBlockHeaderBytes = 2 + 4;    // version and the records' byte count

// What a value of the extension block may not be, as the writer and
// setupbuild name it after the value's own name.
constexpr const char* ExtensionValueLineEndText =
    "becomes a value of the product's registration and must not hold CR, LF or NUL";
constexpr const char* ExtensionValueTooLongText = "bytes long; the registration takes at most";

}  // namespace suite
