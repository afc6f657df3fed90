#pragma once
// The installer's "Settings": one product's name, directories, programs, texts
// in every offered language, components and shortcut lists.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/settings_format.h"

namespace suite {

// The texts of one language; language_text_table.h gives their file order.
struct LanguageTexts {
    std::string languageName;
    std::string introText;
    std::string finishText;
    std::string directoryLabel;
    std::string progressLabel;
    std::string overwriteText;
    std::string existingFileLabel;
    std::string newFileLabel;
    std::string overwriteYesText;
    std::string overwriteYesAllText;
    std::string overwriteNoText;
    std::string overwriteNoAllText;
    std::string backText;
    std::string nextText;
    std::string installText;
    std::string finishButtonText;
    std::string cancelText;
    std::string cancelQuestion;
    std::string confirmText;
    std::string closeText;
    std::string uninstallShortcutName;
    std::string folderQuestion;
    std::string programGroupOption;
    std::string desktopOption;
    std::string quickLaunchOption;
    std::string spaceRequiredText;
    std::string spaceAvailableText;
    std::string askFoldersText;
    std::string yesText;
    std::string noText;

    // Out of line: thirty strings made, copied, moved and destroyed in one
    // place rather than inline wherever a vector or a static holds them.
    LanguageTexts();
    LanguageTexts(const LanguageTexts& other);
    LanguageTexts(LanguageTexts&& other) noexcept;
    LanguageTexts& operator=(const LanguageTexts& other);
    LanguageTexts& operator=(LanguageTexts&& other) noexcept;
    ~LanguageTexts();
};

struct ComponentEntry {
    std::vector<std::string> name;   // one caption per language
    std::string destination;
    std::int32_t selected = 0;
    std::int32_t changeable = 0;
    std::int32_t size = 0;
    std::int16_t overwriteMode = 0;
    std::string runProgram;
    std::string runParameters;
};

struct ShortcutEntry {
    std::vector<std::string> name;   // one file name per language
    std::string target;
    std::string iconFile;
    std::int32_t iconNumber = 0;
};

// What the integrity record says of one pack container.
struct PackIntegrity {
    std::int32_t number = 0;    // the component's 1-based position, the pack's name
    std::uint64_t length = 0;
    std::uint32_t crc = 0;
};

// The product's own values for its entry in the list of installed
// programs, from the extension block; extension_record_table.h names them.
struct ProductDetails {
    std::string displayVersion;
    std::string publisher;
    std::string urlInfoAbout;
    std::string helpLink;
    std::string displayIcon;   // may hold directory macros
    std::string comments;
};

struct SetupSettings {
    std::int32_t createUninstaller = 0;
    std::string installDirectory;
    std::string productName;
    std::int32_t programGroupDefault = 0;
    std::int32_t desktopDefault = 0;
    std::int32_t quickLaunchDefault = 0;
    std::string afterInstallProgram;
    std::string afterInstallParameters;
    std::string uninstallProgram;
    std::string uninstallParameters;
    std::string finalProgram;
    std::string finalParameters;
    std::int32_t lastLanguage = 0;
    std::int32_t defaultLanguage = 0;
    std::vector<LanguageTexts> languages;
    std::vector<ComponentEntry> components;
    std::vector<ShortcutEntry> programGroupShortcuts;
    std::vector<ShortcutEntry> desktopShortcuts;
    std::vector<ShortcutEntry> quickLaunchShortcuts;
    // The integrity record after the last item, when the file has one.
    bool hasPackIntegrity = false;
    std::vector<PackIntegrity> packIntegrity;
    // The extension block after that, when the file has one: the product's
    // registration then gets its full entry.
    bool hasExtensionBlock = false;
    ProductDetails productDetails;
};

// The texts of a language by its number; empty texts for a number the
// settings do not hold.
const LanguageTexts& TextsOfLanguage(const SetupSettings& settings, std::int32_t language);

enum class SettingsResult {
    Loaded,
    CannotOpen,   // the file is missing or cannot be read
    OutOfLimits,  // a value the format cannot hold: nothing may be installed from it
};

// Reads a "Settings" file's bytes. A file that ends early is not an error:
// missing number bytes read as zero, missing text bytes as spaces. An
// integrity record or an extension block cut short, and an extension record
// whose length the block cannot hold or the format does not allow, is
// OutOfLimits: the file was damaged.
SettingsResult ParseSettings(const unsigned char* data, std::size_t size, SetupSettings& settings);

// Reads the file's items in order. Past the end every number reads as 0.
class SettingsReader {
public:
    SettingsReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    std::int16_t Word();
    std::int32_t Long();
    // A word n, then n bytes; bytes the file no longer holds stay spaces, and
    // the text ends at its first zero byte. False for a negative length,
    // which the format cannot hold.
    bool ReadSettingsText(std::string& text);
    std::size_t BytesLeft() const { return offset_ < size_ ? size_ - offset_ : 0; }
    // Whether the next text is exactly the marker: then it is read past,
    // otherwise nothing is.
    bool TakeMarker(const char* marker);
    // The next count bytes, read past; false, with nothing read, when the
    // file holds fewer.
    bool TakeBytes(std::size_t count, const unsigned char*& bytes);

private:
    unsigned char Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    const unsigned char* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

}  // namespace suite
