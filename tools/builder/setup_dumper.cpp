/*
 * Turns a built setup back into a folder that can be built again. DumpSetupFolder parses Settings,
 * guesses a code page for each language, then walks the components and shortcuts, gathering the
 * script in a ScriptText while it writes the packed files to disk. ReadPack supplies each entry
 * twice, as the block that lies in the pack and as the decoded bytes. The bytes go to disk, and
 * Repacks packs them anew and compares with the blocks to find the level for the script. Code
 * pages and language keys must be settled first, since the texts written afterwards are decoded or
 * named through them. setup.toml is written last.
 */
#include "tools/builder/setup_dumper.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "container/entry_name.h"
#include "setup/extension_record_table.h"
#include "setup/language_text_table.h"
#include "container/pack_format.h"
#include "container/pack_reader.h"
#include "setup/settings.h"
#include "tools/builder/code_page.h"
#include "tools/builder/language_catalog.h"
#include "tools/builder/rich_text.h"
#include "tools/builder/script_reader.h"
#include "tools/builder/setup_items.h"
#include "tools/builder/toml_text.h"
#include "tools/pack_writer.h"

namespace suite {
namespace {

// The attributes a file written by dump shows to build again.
constexpr std::uint32_t PlainFileAttributes = 0x20;

// The block is kept beside the decoded data because Repacks needs both: it packs the data and
// holds the result against the block. All entries of a pack stay in memory until its component is
// done.
struct RawEntry {
    std::string name;
    std::uint32_t date = 0;
    std::uint32_t attributes = 0;
    std::vector<unsigned char> block;   // header and payload, as in the pack
    std::vector<unsigned char> data;    // the file's bytes
};

// The reader's last error on the entry, as the dump reports it; false.
bool Failed(const std::string& path, const std::string& entry, const PackReader& reader, std::string& error) {
    error = path + ": " + entry + ": " + PackErrorText(reader.LastPackError());
    return false;
}

// Every entry of the pack with its block as it lies there, read as the
// installer reads it; `path` as the messages name it.
bool ReadPack(SetupItems& items, const std::string& name, std::vector<RawEntry>& entries, std::string& error) {
    const std::string path = items.Shown(name);
    PackReader reader(items.Files());
    if (!reader.OpenPack(items.ItemPath(name))) {
        error = path + ": " + PackErrorText(reader.LastPackError());
        return false;
    }
    PackEntry entry;
    while (reader.NextEntry(entry)) {
        RawEntry e;
        e.name = entry.name;
        e.date = entry.date;
        e.attributes = entry.attributes;
        RawPackBlock block;
        if (!reader.ReadRawPackBlock(block)) return Failed(path, e.name, reader, error);
        // LastBlockHeader is asked only once ReadRawPackBlock has succeeded. A block without a
        // payload is not decoded: data stays empty, and the entry still becomes an empty file in
        // the dump.
        if (PackBlockHasPayload(reader.LastBlockHeader().packedSize)) {
            if (!reader.DecodePackBlock(block.bytes.get(), block.size)) return Failed(path, e.name, reader, error);
            e.data.assign(reader.EntryData(), reader.EntryData() + reader.EntrySize());
        }
        e.block.assign(block.bytes.get(), block.bytes.get() + block.size);
        entries.push_back(std::move(e));
    }
    return true;
}

// Whether packing the entries at these options gives their blocks again.
bool Repacks(const std::vector<RawEntry>& entries, const PackWriteOptions& options) {
    // Packs each entry's data with its own name, date and attributes, and stops at the first one
    // that differs, so one odd entry rules out the options for the whole pack. The buffer is
    // reused from entry to entry.
    std::vector<unsigned char> entry;
    for (const RawEntry& e : entries) {
        PackEntryResult result;
        std::string error;
        PackEntryInfo info{e.name, static_cast<std::int32_t>(e.date), e.attributes};
        // Options under which an entry cannot be packed count as a mismatch; the error text is
        // dropped, since the caller only tries the next options.
        if (!BuildPackEntry(info, e.data.data(), e.data.size(), options, entry, result, error)) return false;
        // BuildPackEntry may put bytes ahead of the block, so only the tail is compared: with 130
        // bytes built and a block of 100, the comparison starts at byte 30. The size test must
        // come first, or the start would lie before the buffer.
        if (entry.size() < e.block.size() ||
            !std::equal(e.block.begin(), e.block.end(), entry.end() - static_cast<std::ptrdiff_t>(e.block.size())))
            return false;
    }
    // A pack without entries matches whatever the options are, so an empty component gets the
    // first level tried.
    return true;
}

// The code page of a language: a built-in one whose name it spells.
int GuessCodePage(const std::string& name) {
    // Each built-in name is encoded in its own code page and compared byte for byte with the
    // stored name. The first match wins, so the order of the built-in list decides when two would
    // fit. A name that matches none is taken as 1252.
    for (const BuiltinLanguage& l : BuiltinLanguages()) {
        std::string bytes, bad;
        std::size_t at = 0;
        if (EncodeToCodePage(l.codePage, l.name, bytes, at, bad) && bytes == name) return l.codePage;
    }
    return 1252;
}

// Key writes the value as it is given, so the caller must pass finished TOML: texts through Value
// or TomlString, numbers and switches as bare words.
class ScriptText {
public:
    void Line(const std::string& line) { text_ += line + "\n"; }
    void Key(const std::string& key, const std::string& value) { text_ += key + " = " + value + "\n"; }
    // A text of the script: "$" doubled so that no ${NAME} is read into it.
    static std::string Value(const std::string& utf8) {
        // The text ${APP} becomes $${APP}. Going byte by byte is correct for UTF-8, where no part
        // of a longer character has the value of "$".
        std::string escaped;
        for (char c : utf8) escaped += c == '$' ? std::string("$$") : std::string(1, c);
        return TomlString(escaped);
    }
    static std::string Switch(std::int32_t v) {
        // A stored value other than 0 or 1 is written as its number, so that 2 does not turn into
        // true and get lost in the next build.
        return v == 0 ? "false" : v == 1 ? "true" : std::to_string(v);
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace

bool DumpSetupFolder(const std::string& folder, const std::string& target, BuilderSystem& system, std::ostream& out,
                     std::ostream& err) {
    std::vector<unsigned char> bytes;
    std::string error;
    SetupItems items;
    if (!items.Open(system, folder, error) || !items.Read(SettingsFileName, bytes, error)) {
        err << "setupbuild: " << error << "\n";
        return false;
    }
    // Settings is parsed and the target looked at before the first write, so a refusal up to there
    // leaves the target as it was.
    SetupSettings s;
    if (ParseSettings(bytes.data(), bytes.size(), s) != SettingsResult::Loaded) {
        err << "setupbuild: " << items.Shown(SettingsFileName) << ": outside the limits of the format\n";
        return false;
    }
    if (system.Exists(target) && !system.AbsolutePath(target).empty()) {
        std::vector<ToolFile> present;
        if (system.ListTree(target, present, error) && !present.empty()) {
            err << "setupbuild: " << target << " is not empty\n";
            return false;
        }
    }
    if (!system.MakeFolder(target, error)) {
        err << "setupbuild: " << error << "\n";
        return false;
    }

    // Runs parallel to s.languages: the same index gives a language, its code page and, further
    // down, its key.
    std::vector<int> codePages;
    for (const LanguageTexts& l : s.languages) codePages.push_back(GuessCodePage(l.languageName));
    // An index outside the list falls back to the first language: with three languages, both -1
    // and 5 give 0. With no languages 0 is not a valid index either, so the uses below test for an
    // empty list first.
    const std::size_t defaultIndex =
        s.defaultLanguage >= 0 && static_cast<std::size_t>(s.defaultLanguage) < s.languages.size()
            ? static_cast<std::size_t>(s.defaultLanguage) : 0;
    // Texts that exist once for all languages, such as paths, programs and the names in the packs,
    // are read in the default language's code page. The same number goes into [build] code_page,
    // so that the build encodes them back the same way.
    const int nameCodePage = codePages.empty() ? 1252 : codePages[defaultIndex];
    auto shared = [&](const std::string& b) { return ScriptText::Value(DecodeFromCodePage(nameCodePage, b)); };

    // Language keys: their names where those are unique.
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < s.languages.size(); ++i) {
        // A second language named "English" at index 1 gets the key "language 2". Keys with "$"
        // are avoided as well, because they go through Value in use and default but straight to
        // TomlKey in the table headers.
        std::string key = DecodeFromCodePage(codePages[i], s.languages[i].languageName);
        if (key.empty() || key.find('$') != std::string::npos || std::find(keys.begin(), keys.end(), key) != keys.end())
            key = "language " + std::to_string(i + 1);
        keys.push_back(key);
    }

    ScriptText script;
    script.Line("# Made by setupbuild dump from " + folder + ". `setupbuild build` on this script makes");
    script.Line(items.IsSingleFile() ? "# the same single file again." : "# the same Settings and packs again.");
    script.Line("");
    script.Line("[product]");
    script.Key("name", shared(s.productName));
    // The marker becomes a bare false instead of a string; quoted, it would read as a folder name.
    script.Key("install_directory", s.installDirectory == NoDirectoryPageMarker ? "false" : shared(s.installDirectory));
    script.Key("uninstaller", ScriptText::Switch(s.createUninstaller));
    script.Key("program_group", ScriptText::Switch(s.programGroupDefault));
    script.Key("desktop", ScriptText::Switch(s.desktopDefault));
    script.Key("quick_launch", ScriptText::Switch(s.quickLaunchDefault));
    std::vector<unsigned char> logo;
    if (items.Has("Logo.bmp") && items.Read("Logo.bmp", logo, error)) {
        if (!system.WriteWhole(JoinPath(target, "Logo.bmp"), logo, error)) {
            err << "setupbuild: " << error << "\n";
            return false;
        }
        script.Key("logo", "\"Logo.bmp\"");
    }
    // Every key of the block, an empty one too, so that a block without
    // records builds again.
    if (s.hasExtensionBlock) {
        // Each row pairs a script key with a pointer to the member that holds its text, so a new
        // row in the table is dumped without a change here.
        for (const ExtensionRecordRow& row : ExtensionRecordTable)
            script.Key(row.scriptKey, shared(s.productDetails.*row.member));
    }
    script.Line("");
    script.Line("[programs]");
    script.Key("after_install", shared(s.afterInstallProgram));
    script.Key("after_install_parameters", shared(s.afterInstallParameters));
    script.Key("before_uninstall", shared(s.uninstallProgram));
    script.Key("before_uninstall_parameters", shared(s.uninstallParameters));
    script.Key("final", shared(s.finalProgram));
    script.Key("final_parameters", shared(s.finalParameters));
    script.Line("");
    script.Line("[languages]");
    std::string use;
    for (const std::string& k : keys) use += (use.empty() ? "" : ", ") + ScriptText::Value(k);
    script.Key("use", "[" + use + "]");
    if (!keys.empty()) script.Key("default", ScriptText::Value(keys[defaultIndex]));
    for (std::size_t i = 0; i < s.languages.size(); ++i) {
        script.Line("");
        script.Line("[language." + TomlKey(keys[i]) + "]");
        script.Key("code_page", std::to_string(codePages[i]));
        const LanguageTexts& texts = s.languages[i];
        const std::string name = DecodeFromCodePage(codePages[i], texts.languageName);
        // Needed where the key is a made-up "language N" and no longer tells the real name.
        if (name != keys[i]) script.Key("name", ScriptText::Value(name));
        for (const LanguageTextRow& row : ScriptTextRows()) {
            const std::string& text = texts.*row.member;
            std::string value = ScriptText::Value(DecodeFromCodePage(codePages[i], text));
            // Only a text that is not empty, in a row for rich text, and not recognised by
            // IsRichText takes the { rich = ... } form. Empty texts and recognised rich text stay
            // plain strings.
            if (row.richText && !text.empty() && !IsRichText(text)) value = "{ rich = " + value + " }";
            script.Key(std::string(row.scriptKey), value);
        }
    }
    // Each name is decoded with the code page of its own language, and names beyond the number of
    // languages are dropped. Equal names become one string; "Files" and "Dateien" become a table
    // such as { English = "Files", Deutsch = "Dateien" }.
    auto names = [&](const std::vector<std::string>& list) {
        std::vector<std::string> decoded;
        for (std::size_t i = 0; i < list.size() && i < codePages.size(); ++i)
            decoded.push_back(DecodeFromCodePage(codePages[i], list[i]));
        // For an empty list all_of is true without calling the lambda, so decoded[0] is not
        // touched; the next line then gives an empty string.
        if (std::all_of(decoded.begin(), decoded.end(), [&](const std::string& d) { return d == decoded[0]; }))
            return ScriptText::Value(decoded.empty() ? "" : decoded[0]);
        std::string table;
        for (std::size_t i = 0; i < decoded.size(); ++i)
            table += (table.empty() ? "" : ", ") + TomlKey(keys[i]) + " = " + ScriptText::Value(decoded[i]);
        return "{ " + table + " }";
    };

    std::size_t totalFiles = 0;
    for (std::size_t c = 0; c < s.components.size(); ++c) {
        const ComponentEntry& component = s.components[c];
        // Packs are named from 1: the component at index 0 has pack "1" and its files go below
        // files/1.
        const std::string number = std::to_string(c + 1);
        std::vector<RawEntry> entries;
        // A component without a pack is no failure: its entries stay empty and it still gets its
        // table in the script.
        if (items.Has(number) && !ReadPack(items, number, entries, error)) {
            err << "setupbuild: " << error << "\n";
            return false;
        }
        const std::string files = JoinPath(JoinPath(target, "files"), number);
        // The parent is made before the numbered folder. Both are made for an empty component too,
        // since its source names the folder and a build must be able to list it.
        if (!system.MakeFolder(JoinPath(target, "files"), error) || !system.MakeFolder(files, error)) {
            err << "setupbuild: " << error << "\n";
            return false;
        }
        std::string list, attributes;
        for (const RawEntry& e : entries) {
            // Tested on the stored name before a path is made from it, so an entry that would lead
            // out of the folder ends the dump instead of being written.
            if (!IsSafeEntryName(e.name)) {
                err << "setupbuild: pack " << number << ": \"" << e.name << "\" could leave its folder\n";
                return false;
            }
            std::string relative = DecodeFromCodePage(nameCodePage, e.name);
            std::string systemName;
            // Two spellings are needed: relative is UTF-8 for the script, systemName is in the
            // code page the system uses for file names.
            if (!Utf8ToSystemName(system.NameCodePage(), relative, systemName)) {
                err << "setupbuild: pack " << number << ": \"" << relative << "\" has no name on this system\n";
                return false;
            }
            // Replaced only after decoding, since in some double-byte code pages the second byte
            // of a character can equal a backslash. The builder compares listed names in this
            // form, UTF-8 with "/".
            std::replace(relative.begin(), relative.end(), '\\', '/');
            std::string path;
            if (!system.PrepareTarget(files, systemName, path, error)) {
                err << "setupbuild: " << error << "\n";
                return false;
            }
            if (!system.WriteWhole(path, e.data, error)) {
                err << "setupbuild: " << error << "\n";
                return false;
            }
            // The script's time zone is UTC: the file's time is the date value itself.
            system.SetModified(path, static_cast<std::int32_t>(e.date));
            list += "\n    " + ScriptText::Value(relative) + ",";
            // Only attributes that differ from the plain value are recorded: 0x21 is written as
            // 33. Entries are joined with commas between them, while the file list above ends each
            // line with a comma, which a TOML array allows.
            if (e.attributes != PlainFileAttributes)
                attributes += (attributes.empty() ? "" : ", ") + TomlString(relative) + " = " + std::to_string(e.attributes);
        }
        totalFiles += entries.size();
        script.Line("");
        script.Line("[[component]]");
        script.Key("name", names(component.name));
        script.Key("source", TomlString("files/" + number));
        script.Key("files", "[" + list + (list.empty() ? "]" : "\n]"));
        if (!attributes.empty()) script.Key("attributes", "{ " + attributes + " }");
        script.Key("destination", shared(component.destination));
        script.Key("selected", ScriptText::Switch(component.selected));
        script.Key("changeable", ScriptText::Switch(component.changeable));
        const char* mode = OverwriteModeName(component.overwriteMode);
        // A mode without a script name is kept as its number.
        script.Key("overwrite", mode != nullptr ? TomlString(mode) : std::to_string(component.overwriteMode));
        // Written even though it could be added up from the files: a size given in the script is
        // kept by the build, so a recorded value that differs from the sum survives.
        script.Key("size", std::to_string(component.size));
        script.Key("program", shared(component.runProgram));
        script.Key("parameters", shared(component.runParameters));
        // The packing that gives these blocks again.
        bool found = false;
        // One level must fit every entry of the pack. Level 9 is tried first, and where several
        // levels give the same bytes the first in this order is written.
        for (int level : {9, 1, 2, 3, 4, 5, 6, 7, 8}) {
            if (Repacks(entries, PackWriteOptions{level, false})) {
                script.Key("level", std::to_string(level));
                found = true;
                break;
            }
        }
        // Storing is tried only when no level fits.
        if (!found && Repacks(entries, PackWriteOptions{9, true})) {
            script.Key("store", "true");
            found = true;
        }
        // Only a warning: the component is left without a level or store key, and the dump goes
        // on.
        if (!found)
            err << "setupbuild: warning: pack " << number << " was not made by this builder at one level; "
                << "a build of the dump packs the same files, but not byte for byte\n";
    }
    // Pairs each script table name with its list in Settings; the lists are pointed to, not
    // copied.
    const std::pair<const char*, const std::vector<ShortcutEntry>*> lists[] = {
        {"program_group", &s.programGroupShortcuts}, {"desktop", &s.desktopShortcuts},
        {"quick_launch", &s.quickLaunchShortcuts}};
    for (const auto& [key, shortcuts] : lists) {
        for (const ShortcutEntry& e : *shortcuts) {
            script.Line("");
            script.Line(std::string("[[") + key + "]]");
            script.Key("name", names(e.name));
            script.Key("target", shared(e.target));
            script.Key("icon_file", shared(e.iconFile));
            script.Key("icon_number", std::to_string(e.iconNumber));
        }
    }
    script.Line("");
    script.Line("[build]");
    // The builder adds the zone's offset to each file's time. With UTC a date of 1000 comes back
    // as 1000; a zone one hour ahead would make it 4600 and the packs would differ.
    script.Key("time_zone", "\"UTC\"");
    script.Key("code_page", std::to_string(nameCodePage));
    // A single file carries its programs: they build it again as it was.
    if (items.IsSingleFile()) {
        const std::string programs = JoinPath(target, "programs");
        std::vector<unsigned char> program, uninstaller;
        // The chain stops at the first step that fails, whose message is in error. Both programs
        // are read before the folder for them is made.
        if (!items.ReadProgram(program, error) || !items.Read("UnInstall.exe", uninstaller, error) ||
            !system.MakeFolder(programs, error) || !system.WriteWhole(JoinPath(programs, "Setup.exe"), program, error) ||
            !system.WriteWhole(JoinPath(programs, "UnInstall.exe"), uninstaller, error)) {
            err << "setupbuild: " << error << "\n";
            return false;
        }
        script.Key("single_file", "true");
        script.Key("setup_exe", "\"programs/Setup.exe\"");
        script.Key("uninstall_exe", "\"programs/UnInstall.exe\"");
    }
    // Written after all the files it names, so a dump that fails earlier leaves no new script for
    // an incomplete set of files.
    const std::string path = JoinPath(target, "setup.toml");
    if (!system.WriteWhole(path, std::vector<unsigned char>(script.text().begin(), script.text().end()), error)) {
        err << "setupbuild: " << error << "\n";
        return false;
    }
    out << path << ": " << s.languages.size() << " languages, " << s.components.size() << " components, "
        << totalFiles << " files\n";
    return true;
}

}  // namespace suite
