#include "tools/settings_writer.h"

#include "common/uninstall_log.h"
#include "container/crc32.h"
#include "setup/extension_record_table.h"
#include "setup/language_text_table.h"

namespace suite {
namespace {

class SettingsEncoder {
public:
    explicit SettingsEncoder(std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    void Word(std::int32_t value) {
        auto bits = static_cast<std::uint16_t>(value);
        bytes_.push_back(static_cast<unsigned char>(bits));
        bytes_.push_back(static_cast<unsigned char>(bits >> 8));
    }
    void Long(std::int32_t value) {
        auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
    template <typename Bytes>
    void Raw(const Bytes& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    bool Text(const std::string& text, const char* what, std::string& error) {
        if (text.size() > static_cast<std::size_t>(MaxTextLength)) {
            error = std::string(what) + " is " + std::to_string(text.size()) + " bytes long; a text holds at most " +
                    std::to_string(MaxTextLength);
            return false;
        }
        Word(static_cast<std::int32_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return true;
    }
    bool Names(const std::vector<std::string>& names, std::size_t languageCount, const char* what,
               std::string& error) {
        if (names.size() != languageCount) {
            error = std::string(what) + " has " + std::to_string(names.size()) + " names for " +
                    std::to_string(languageCount) + " languages";
            return false;
        }
        for (const std::string& name : names) {
            if (!Text(name, what, error)) return false;
        }
        return true;
    }
    bool Count(std::size_t count, const char* what, std::string& error) {
        if (count > static_cast<std::size_t>(MaxTextLength)) {
            error = std::string("too many ") + what;
            return false;
        }
        Word(static_cast<std::int32_t>(count));
        return true;
    }

private:
    std::vector<unsigned char>& bytes_;
};

// Without this test 40000 would be stored with the same bits as -25536.
bool ValidWord(std::int32_t value) { return value >= -32768 && value <= 32767; }

}  // namespace

bool WriteSettings(const SetupSettings& s, std::vector<unsigned char>& bytes, std::string& error) {
    bytes.clear();
    error.clear();
    const std::size_t languageCount = s.languages.size();
    if (languageCount < 1 || languageCount > static_cast<std::size_t>(MaxLanguages)) {
        error = "a Settings file offers 1 to " + std::to_string(MaxLanguages) + " languages, not " +
                std::to_string(languageCount);
        return false;
    }
    if (s.defaultLanguage < 0 || static_cast<std::size_t>(s.defaultLanguage) >= languageCount) {
        error = "the default language " + std::to_string(s.defaultLanguage) + " is not one of the languages";
        return false;
    }
    if (s.components.size() > static_cast<std::size_t>(MaxComponents)) {
        error = "a Settings file holds at most " + std::to_string(MaxComponents) + " components, not " +
                std::to_string(s.components.size());
        return false;
    }
    for (std::int32_t word : {s.createUninstaller, s.programGroupDefault, s.desktopDefault, s.quickLaunchDefault}) {
        if (!ValidWord(word)) {
            error = "a switch does not fit in 16 bits";
            return false;
        }
    }

    SettingsEncoder out(bytes);
    out.Word(s.createUninstaller);
    if (!out.Text(s.installDirectory, "the installation directory", error) ||
        !out.Text(s.productName, "the product name", error)) {
        return false;
    }
    out.Word(s.programGroupDefault);
    out.Word(s.desktopDefault);
    out.Word(s.quickLaunchDefault);
    const std::pair<const std::string*, const char*> programs[] = {
        {&s.afterInstallProgram, "the after-install program"}, {&s.afterInstallParameters, "its parameters"},
        {&s.uninstallProgram, "the uninstall program"}, {&s.uninstallParameters, "its parameters"},
        {&s.finalProgram, "the final program"}, {&s.finalParameters, "its parameters"}};
    for (const auto& [text, what] : programs) {
        if (!out.Text(*text, what, error)) return false;
    }
    out.Word(static_cast<std::int32_t>(languageCount - 1));
    out.Word(s.defaultLanguage);
    for (const LanguageTexts& language : s.languages) {
        int number = 0;
        for (const LanguageTextRow& row : LanguageTextTable) {
            const std::string& text = language.*row.member;
            if (row.logLine != nullptr && HoldsLogLineEnd(text)) {
                error = "language text " + std::to_string(number) + " becomes a line of the uninstall log and must not hold CR, LF or NUL";
                return false;
            }
            if (!out.Text(text, "a language text", error)) return false;
            ++number;
        }
    }

    out.Word(static_cast<std::int32_t>(s.components.size()));
    for (const ComponentEntry& c : s.components) {
        if (!ValidWord(c.selected) || !ValidWord(c.changeable)) {
            error = "a component switch does not fit in 16 bits";
            return false;
        }
        if (!out.Names(c.name, languageCount, "a component", error) ||
            !out.Text(c.destination, "a component's destination", error)) {
            return false;
        }
        out.Word(c.selected);
        out.Word(c.changeable);
        out.Long(c.size);
        out.Word(c.overwriteMode);
        if (!out.Text(c.runProgram, "a component's program", error) ||
            !out.Text(c.runParameters, "a component's parameters", error)) {
            return false;
        }
    }

    for (const std::vector<ShortcutEntry>* list : {&s.programGroupShortcuts, &s.desktopShortcuts,
                                                   &s.quickLaunchShortcuts}) {
        if (!out.Count(list->size(), "shortcuts in one list", error)) return false;
        for (const ShortcutEntry& shortcut : *list) {
            if (!ValidWord(shortcut.iconNumber)) {
                error = "an icon number does not fit in 16 bits";
                return false;
            }
            if (!out.Names(shortcut.name, languageCount, "a shortcut", error) ||
                !out.Text(shortcut.target, "a shortcut's target", error) ||
                !out.Text(shortcut.iconFile, "a shortcut's icon file", error)) {
                return false;
            }
            out.Word(shortcut.iconNumber);
        }
    }

    if (s.hasPackIntegrity) {
        if (!out.Text(PackIntegrityMarker, "the integrity record", error) ||
            !out.Count(s.packIntegrity.size(), "packs in the integrity record", error)) {
            return false;
        }
        for (const PackIntegrity& pack : s.packIntegrity) {
            if (!ValidWord(pack.number)) {
                error = "a pack number does not fit in 16 bits";
                return false;
            }
            out.Word(pack.number);
            out.Long(static_cast<std::int32_t>(static_cast<std::uint32_t>(pack.length)));
            out.Long(static_cast<std::int32_t>(static_cast<std::uint32_t>(pack.length >> 32)));
            out.Long(static_cast<std::int32_t>(pack.crc));
        }
    }
    if (s.hasExtensionBlock) {
        // Only the values given, in the order of the table.
        std::vector<unsigned char> recordBytes;
        SettingsEncoder records(recordBytes);
        for (const ExtensionRecordRow& row : ExtensionRecordTable) {
            const std::string& value = s.productDetails.*row.member;
            if (value.empty()) continue;
            const std::string fault = ExtensionValueFault(row, value);
            if (!fault.empty()) {
                error = std::string(row.registryValue) + " " + fault;
                return false;
            }
            records.Word(row.tag);
            records.Long(static_cast<std::int32_t>(value.size()));
            records.Raw(value);
        }
        if (!out.Text(ExtensionBlockMarker, "the extension block", error)) return false;
        out.Word(ExtensionBlockVersion);
        out.Long(static_cast<std::int32_t>(recordBytes.size()));
        out.Raw(recordBytes);
    }
    return true;
}

// Reads in blocks of 64 KiB and feeds the CRC so far into the next call, so the result covers the
// whole file while memory use stays fixed. When the file cannot be opened, pack keeps its old
// content.
bool MeasurePack(FilePort& files, const std::string& path, std::int32_t number, PackIntegrity& pack) {
    std::unique_ptr<PortFile> file = files.OpenForReading(path);
    if (!file) return false;
    // The loop adds to crc and length, so values left from an earlier use must go first.
    pack = PackIntegrity{};
    pack.number = number;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        const std::size_t got = file->Read(buffer.data(), buffer.size());
        if (got == 0) break;
        pack.crc = Crc32(buffer.data(), got, pack.crc);
        pack.length += got;
    }
    return true;
}

// Replaces any earlier record. The flag is set even when no pack is found, and WriteSettings then
// writes the marker with a count of 0.
void RecordPackIntegrity(SetupSettings& settings, FilePort& files, const std::string& setupFolder) {
    settings.hasPackIntegrity = true;
    settings.packIntegrity.clear();
    for (std::size_t i = 0; i < settings.components.size(); ++i) {
        // Packs count from 1, so the component at index 0 owns pack "1". With packs 1 and 3
        // present and 2 absent, the entries are numbered 1 and 3; position alone would not tell
        // which pack is meant.
        const auto number = static_cast<std::int32_t>(i + 1);
        PackIntegrity pack;
        // A component without a pack installs nothing; there is nothing to check.
        if (!MeasurePack(files, setupFolder + std::to_string(number), number, pack)) continue;
        settings.packIntegrity.push_back(pack);
    }
}

}  // namespace suite
