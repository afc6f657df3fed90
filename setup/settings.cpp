/*
 * Turns the bytes of a Settings file into a SetupSettings. One SettingsReader walks the buffer
 * with a single offset, so the order of reads in ParseSettings is the file's layout: a read added,
 * dropped or moved shifts what follows. Up to the last shortcut list a file that ends early is
 * filled up with zeros and spaces, while the two optional records after it are checked for length.
 * A failure stops the parse at once and leaves settings partly filled, so they may be used only
 * after Loaded.
 */
#include "setup/settings.h"

#include <cstring>

#include "setup/extension_record_table.h"
#include "setup/language_text_table.h"
#include "common/tagged_record_reader.h"

namespace suite {

LanguageTexts::LanguageTexts() = default;
LanguageTexts::LanguageTexts(const LanguageTexts& other) = default;
LanguageTexts::LanguageTexts(LanguageTexts&& other) noexcept = default;
LanguageTexts& LanguageTexts::operator=(const LanguageTexts& other) = default;
LanguageTexts& LanguageTexts::operator=(LanguageTexts&& other) noexcept = default;
LanguageTexts::~LanguageTexts() = default;

// Returns a reference, either into settings.languages, good only while that vector is left
// unchanged, or to one shared empty object that outlives the call.
const LanguageTexts& TextsOfLanguage(const SetupSettings& settings, std::int32_t language) {
    static const LanguageTexts none;
    if (language < 0 || static_cast<std::size_t>(language) >= settings.languages.size()) return none;
    return settings.languages[static_cast<std::size_t>(language)];
}

// Low byte first: 2C 01 gives 300, FF FF gives -1. The two reads are separate statements because
// the operands of | have no fixed order of evaluation.
std::int16_t SettingsReader::Word() {
    unsigned low = Byte();
    unsigned high = Byte();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// Low byte first, built unsigned so that the shift into the top bit is well defined: 00 00 00 80
// gives -2147483648.
std::int32_t SettingsReader::Long() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return static_cast<std::int32_t>(value);
}

bool SettingsReader::ReadSettingsText(std::string& text) {
    std::int16_t length = Word();
    if (length < 0) return false;
    // The spaces stay wherever the file has no byte left: a length of 5 with only "abc" remaining
    // gives "abc" and two spaces.
    text.assign(static_cast<std::size_t>(length), ' ');
    std::size_t available = offset_ < size_ ? size_ - offset_ : 0;
    std::size_t present = available < text.size() ? available : text.size();
    text.replace(0, present, reinterpret_cast<const char*>(data_ + offset_), present);
    offset_ += present;
    // Texts are used as zero-terminated strings: a zero byte ends one.
    const std::size_t zero = text.find('\0');
    // The offset has already moved past the full stored length, so cutting the text here does not
    // shift the next read.
    if (zero != std::string::npos) text.resize(zero);
    return true;
}

bool SettingsReader::TakeMarker(const char* marker) {
    const std::size_t length = std::strlen(marker);
    // Tested first, as both the length word and the compare read the buffer directly.
    // "PackIntegrity" has 13 characters, so 15 bytes must remain, the first two being 0D 00.
    if (BytesLeft() < 2 + length) return false;
    const unsigned char* at = data_ + offset_;
    if (static_cast<std::size_t>(at[0] | (at[1] << 8)) != length || std::memcmp(at + 2, marker, length) != 0) {
        return false;
    }
    offset_ += 2 + length;
    return true;
}

bool SettingsReader::TakeBytes(std::size_t count, const unsigned char*& bytes) {
    if (BytesLeft() < count) return false;
    // Points into the caller's buffer without a copy, so it is good only as long as that buffer.
    bytes = data_ + offset_;
    offset_ += count;
    return true;
}

namespace {

// Per-language names of a component or shortcut, language 0 first.
bool ReadNames(SettingsReader& reader, int languageCount, std::vector<std::string>& names) {
    names.resize(static_cast<std::size_t>(languageCount));
    for (std::string& name : names) {
        if (!reader.ReadSettingsText(name)) return false;
    }
    return true;
}

bool ReadShortcutList(SettingsReader& reader, int languageCount, std::vector<ShortcutEntry>& list) {
    // Past the end of the file this reads as 0, which leaves the list empty.
    const int count = reader.Word();
    for (int i = 0; i < count; ++i) {
        ShortcutEntry& entry = list.emplace_back();
        if (!ReadNames(reader, languageCount, entry.name) || !reader.ReadSettingsText(entry.target) ||
            !reader.ReadSettingsText(entry.iconFile)) {
            return false;
        }
        entry.iconNumber = reader.Word();
    }
    return true;
}

// The record is there only when its marker is; a file that ends, or goes on
// with anything else, has none.
bool ReadPackIntegrity(SettingsReader& reader, SetupSettings& settings) {
    if (!reader.TakeMarker(PackIntegrityMarker)) return true;
    if (reader.BytesLeft() < 2) return false;
    const int count = reader.Word();
    // Checked before the loop because reads past the end give zeros, which would pass for real
    // entries. An entry takes 14 bytes, so a count of 3 needs 42.
    if (count < 0 || reader.BytesLeft() < static_cast<std::size_t>(count) * PackIntegrityEntryBytes) return false;
    settings.hasPackIntegrity = true;
    for (int i = 0; i < count; ++i) {
        PackIntegrity& pack = settings.packIntegrity.emplace_back();
        pack.number = reader.Word();
        const auto low = static_cast<std::uint32_t>(reader.Long());
        const auto high = static_cast<std::uint32_t>(reader.Long());
        // Both halves were made unsigned first, so a low half with its top bit set does not spread
        // into the high one. Low 0 and high 1 give 4294967296.
        pack.length = (std::uint64_t{high} << 32) | low;
        pack.crc = static_cast<std::uint32_t>(reader.Long());
    }
    return true;
}

// The same for the extension block. Its records are read by their tags; a
// tag of a later installer is passed over by its length. False when the
// block is damaged: cut short, a record past its end, a known record twice
// or longer than it may be.
bool ReadExtensionBlock(SettingsReader& reader, SetupSettings& settings) {
    if (!reader.TakeMarker(ExtensionBlockMarker)) return true;
    if (reader.BytesLeft() < ExtensionBlockHeaderBytes) return false;
    const std::int16_t version = reader.Word();
    const auto length = static_cast<std::uint32_t>(reader.Long());
    const unsigned char* records = nullptr;
    // Comes before the version test, so a block of another version is still refused when it is cut
    // short, and is otherwise read past.
    if (!reader.TakeBytes(length, records)) return false;
    // Another layout, which this installer cannot read: as if there were none.
    if (version != ExtensionBlockVersion) return true;
    settings.hasExtensionBlock = true;
    TaggedRecordReader run(records, length);
    static_assert(ExtensionRecordTable.size() <= 32, "one bit of seen per known record");
    std::uint32_t seen = 0;
    for (TaggedRecord record; run.Next(record);) {
        const ExtensionRecordRow* row = FindExtensionRecord(record.tag);
        if (row == nullptr) continue;
        // The row's position in the table is its bit: the third row gets 1 << 2, which is 4.
        const std::uint32_t bit = 1u << (row - ExtensionRecordTable.data());
        // The limit applies to the stored size, before the value is cut at a zero byte.
        if ((seen & bit) != 0 || record.size > row->maxLength) return false;
        seen |= bit;
        std::string& value = settings.productDetails.*row->member;
        value.assign(reinterpret_cast<const char*>(record.bytes), record.size);
        // As every text of the file: a zero byte ends it.
        const std::size_t zero = value.find('\0');
        if (zero != std::string::npos) value.resize(zero);
    }
    // The loop also ends when a record cannot be read, so only this tells a damaged block from one
    // read to its end.
    return !run.Damaged();
}

}  // namespace

SettingsResult ParseSettings(const unsigned char* data, std::size_t size, SetupSettings& settings) {
    // The lists below are appended to, so entries from an earlier parse into the same object would
    // otherwise remain.
    settings = SetupSettings();
    SettingsReader reader(data, size);
    const SettingsResult invalid = SettingsResult::OutOfLimits;

    settings.createUninstaller = reader.Word();
    if (!reader.ReadSettingsText(settings.installDirectory) || !reader.ReadSettingsText(settings.productName)) {
        return invalid;
    }
    settings.programGroupDefault = reader.Word();
    settings.desktopDefault = reader.Word();
    settings.quickLaunchDefault = reader.Word();
    for (std::string* text : {&settings.afterInstallProgram, &settings.afterInstallParameters,
                              &settings.uninstallProgram, &settings.uninstallParameters,
                              &settings.finalProgram, &settings.finalParameters}) {
        if (!reader.ReadSettingsText(*text)) return invalid;
    }
    settings.lastLanguage = reader.Word();
    settings.defaultLanguage = reader.Word();
    // lastLanguage is an index, not a count: 2 means three languages, 0 to 2. Both checks must
    // precede the resize and keep defaultLanguage a valid index into languages.
    if (settings.lastLanguage < 0 || settings.lastLanguage >= MaxLanguages) return invalid;
    if (settings.defaultLanguage < 0 || settings.defaultLanguage > settings.lastLanguage) return invalid;
    const int languageCount = settings.lastLanguage + 1;

    settings.languages.resize(static_cast<std::size_t>(languageCount));
    for (LanguageTexts& language : settings.languages) {
        for (const LanguageTextRow& row : LanguageTextTable) {
            if (!reader.ReadSettingsText(language.*row.member)) return invalid;
        }
    }

    const int componentCount = reader.Word();
    if (componentCount > MaxComponents) return invalid;
    for (int i = 0; i < componentCount; ++i) {
        ComponentEntry& component = settings.components.emplace_back();
        if (!ReadNames(reader, languageCount, component.name) ||
            !reader.ReadSettingsText(component.destination)) {
            return invalid;
        }
        component.selected = reader.Word();
        component.changeable = reader.Word();
        component.size = reader.Long();
        component.overwriteMode = reader.Word();
        if (!reader.ReadSettingsText(component.runProgram) ||
            !reader.ReadSettingsText(component.runParameters)) {
            return invalid;
        }
    }

    for (std::vector<ShortcutEntry>* list : {&settings.programGroupShortcuts, &settings.desktopShortcuts,
                                             &settings.quickLaunchShortcuts}) {
        if (!ReadShortcutList(reader, languageCount, *list)) return invalid;
    }
    // The integrity record must be tried first: until it is read past, the extension marker would
    // not match and the block would be taken as absent.
    return ReadPackIntegrity(reader, settings) && ReadExtensionBlock(reader, settings) ? SettingsResult::Loaded
                                                                                       : invalid;
}

}  // namespace suite
