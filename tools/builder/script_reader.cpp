/*
 * Turns a TOML setup script, together with the files it includes, into a BuildPlan.
 * ReadSetupScript makes one reader, which merges the files into a single table and then reads that
 * table section by section. The order of the sections is fixed, because early ones settle the
 * defines, the languages and the code page of shared texts, and later ones use them. Faults go to
 * the Diagnostics with their place and reading goes on where it can, so that one run can report
 * many; the result is true when no error was added.
 */
#include "tools/builder/script_reader.h"

#include <algorithm>
#include <initializer_list>
#include <set>

// Both macros must stand before the include. Without exceptions toml::parse returns a result that
// Load tests for failure; with them it would throw instead and return a plain table.
#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include "common/text.h"
#include "common/uninstall_log.h"
#include "setup/extension_record_table.h"
#include "setup/language_text_table.h"
#include "setup/wizard_pages.h"
#include "tools/builder/code_page.h"
#include "tools/builder/language_catalog.h"
#include "tools/builder/rich_text.h"
#include "tools/builder/unclosed_string.h"
#include "tools/jc_encoder.h"

namespace suite {
namespace {

// The main script is at depth 0, so includes nest 16 deep and the next is refused. The limit ends
// loops that the path comparison in Load misses: "a.toml" including "./a.toml" gives "./a.toml",
// then "././a.toml", a new spelling each time.
constexpr int MaxIncludeDepth = 16;
constexpr int MaxShortcuts = 32767;

// Names without their percent signs, compared without regard to case. CheckMacros spells the same
// list out in its message, so a new macro has to be added in both places.
const char* const KnownMacros[] = {"Language", "Windows", "WindowsSystem", "PureBasic", "Mirto",
                                   "ProgramFiles", "Install", "Current", "Temp"};

struct OverwriteMode {
    const char* name;
    int mode;
};
// What each mode does with a file that is already there (entry = the file in the pack).
constexpr OverwriteMode OverwriteModes[] = {
    {"ask", 0},                        // always ask
    {"replace-older-keep-same", 1},    // older: replace; same date and size: keep; else ask
    {"replace-older-and-same", 2},     // older or same date and size: replace; else ask
};

// Edit distance, for "did you mean" on misspelt keys.
std::size_t Distance(const std::string& a, const std::string& b) {
    // One row of the edit table is enough: after round i, row[j] is the number of single-character
    // inserts, deletes and replacements that turn the first i characters of a into the first j of
    // b. A swap costs two, so "nmae" is 2 away from "name".
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The value up and to the left belongs to the row before and is about to be overwritten,
        // so it is carried along in a variable of its own.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Two forms count: digit, dot, digit anywhere, as in "Tool 2.1", and a word that begins with v and
// a digit, as in "Tool v2". A lone number as in "Tool 2" does not, nor does "Dev2", where the v is
// neither at the start nor after a space.
bool HasVersionNumber(const std::string& name) {
    for (std::size_t i = 0; i + 2 < name.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(name[i])) && name[i + 1] == '.' &&
            std::isdigit(static_cast<unsigned char>(name[i + 2]))) {
            return true;
        }
    }
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const bool wordStart = i == 0 || name[i - 1] == ' ';
        if (wordStart && (name[i] == 'v' || name[i] == 'V') && std::isdigit(static_cast<unsigned char>(name[i + 1])))
            return true;
    }
    return false;
}

// Reads one script and is then done with: its members are filled along the way and not reset, so a
// second script needs a new object. It keeps references to the system, the diagnostics and the
// command line's defines, which must outlive it.
class ScriptReader {
public:
    ScriptReader(BuilderSystem& system, Diagnostics& diagnostics, const std::map<std::string, std::string>& defines)
        : system_(system), diagnostics_(diagnostics), commandDefines_(defines) {}

    bool Read(const std::string& path, BuildPlan& plan);

private:
    // ---- Documents and their merging ----
    bool Load(const std::string& path, const SourcePlace& from, int depth, toml::table& merged);
    // An included file outside the main script's folder ties the script to
    // the place it is built at; a missing one is reported when it is read.
    void WarnIfOutside(const PlacedText& include, const std::string& path);
    void Merge(toml::table& into, toml::table& from);

    SourcePlace Place(const toml::source_region& r) const {
        SourcePlace p;
        p.file = r.path ? *r.path : std::string();
        p.line = static_cast<int>(r.begin.line);
        p.column = static_cast<int>(r.begin.column);
        return p;
    }
    SourcePlace Place(const toml::node& n) const { return Place(n.source()); }
    SourcePlace Place(const toml::key& k) const { return Place(k.source()); }
    void Error(const SourcePlace& p, const std::string& m) { diagnostics_.Error(p, m); }
    void Warning(const SourcePlace& p, const std::string& m) { diagnostics_.Warning(p, m); }

    // Every key of `table` must be one of `known`.
    void CheckKeys(const toml::table& table, const std::string& where, const std::vector<const char*>& known);

    // ---- Values ----
    const toml::node* Find(const toml::table& t, const char* key) const { return t.get(key); }
    bool String(const toml::table& t, const char* key, const std::string& where, PlacedText& out);
    bool Switch(const toml::table& t, const char* key, const std::string& where, std::int32_t& out);
    bool Integer(const toml::table& t, const char* key, const std::string& where, std::int64_t low, std::int64_t high,
                 std::int64_t& out);
    std::string Expand(const std::string& text, const SourcePlace& place);
    // A path of the script (UTF-8) as the system opens it.
    std::string PathFrom(const PlacedText& text) {
        // A relative name counts from the folder of the file it is written in, not from the main
        // script's: "logo.bmp" in "parts/ui.toml" becomes "parts/logo.bmp".
        std::string name;
        if (!Utf8ToSystemName(system_.NameCodePage(), text.text, name)) {
            Error(text.place, "\"" + text.text + "\" cannot be spelt in this system's code page");
            name = text.text;
        }
        return JoinPath(FolderOf(text.place.file), name);
    }

    // The UTF-8 text in the code page; on failure an error at the character.
    bool Encode(const PlacedText& text, int codePage, const std::string& what, std::string& out);
    void CheckMacros(const PlacedText& text, const std::string& what, bool warnOnly);
    void CheckLength(const std::string& bytes, const SourcePlace& place, const std::string& what);

    // ---- Sections ----
    void ReadDefines(const toml::table& top);
    void ReadProduct(const toml::table& top, BuildPlan& plan);
    void ReadProductDetails(const toml::table& t, const std::string& where, SetupSettings& s);
    void ReadPrograms(const toml::table& top, BuildPlan& plan);
    void ReadBuild(const toml::table& top, BuildPlan& plan);
    void ReadLanguages(const toml::table& top, BuildPlan& plan);
    bool ReadLanguageText(const toml::node& node, const LanguageTextRow& row, int codePage,
                          const std::string& where, std::string& out);
    void ReadComponents(const toml::table& top, BuildPlan& plan);
    // A component's caption that an earlier one has in every language (an
    // error) or in some (a warning).
    void CheckComponentName(const std::vector<std::string>& name, const SourcePlace& place, const std::string& where,
                            const std::vector<std::vector<std::string>>& earlier);
    void ReadShortcuts(const toml::table& top, const char* key, std::vector<ShortcutEntry>& list,
                       std::vector<ShortcutTarget>& targets);
    bool ReadNames(const toml::table& t, const std::string& where, std::vector<std::string>& names);
    // A text shared by all languages, expanded and encoded: empty when absent.
    std::string SharedText(const toml::table& t, const char* key, const std::string& where, bool macros,
                           bool warnMacros, PlacedText* placed = nullptr);

    BuilderSystem& system_;
    Diagnostics& diagnostics_;
    const std::map<std::string, std::string>& commandDefines_;
    std::map<std::string, std::string> defines_;
    // Kept for two uses: Encode walks the raw text to find the line of a character, and the keys
    // become the plan's list of script files, in path order.
    std::map<std::string, std::string> sources_;   // file path -> its text
    // The files being loaded at this moment, outermost first. A file is taken off once its
    // includes are done, so two files may include the same third one without it counting as a
    // loop.
    std::vector<std::string> includeStack_;
    std::string mainPath_;
    // Ends in a slash, as FolderOf leaves it, and is empty when the script's full path cannot be
    // had; WarnIfOutside then stays silent.
    std::string mainFolder_;   // the main script's folder as a full path
    // The merged script. Its nodes keep the file and line they were parsed from, so a message
    // about an included table names the included file.
    toml::table top_;

    // Languages as the script orders them.
    struct LanguageUse {
        std::string key;
        int codePage = 1252;
        SourcePlace place;
    };
    // Runs parallel to the settings' languages: entry i here is language i there, and the names
    // from ReadNames have the same order. It must be filled before components and shortcuts are
    // read.
    std::vector<LanguageUse> languages_;
    // The code page SharedText encodes in. It comes from code_page in [build] or else from the
    // default language, so it is settled only after ReadBuild and ReadLanguages have run.
    int nameCodePage_ = 1252;
    int level_ = JcLevelDefault;
    bool store_ = false;
};

// ---- Documents --------------------------------------------------------------

bool ScriptReader::Load(const std::string& path, const SourcePlace& from, int depth, toml::table& merged) {
    if (depth > MaxIncludeDepth || std::find(includeStack_.begin(), includeStack_.end(), path) != includeStack_.end()) {
        Error(from, "\"" + path + "\" includes itself");
        return false;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!system_.ReadWhole(path, bytes, error)) {
        Error(from.file.empty() ? SourcePlace{path, 0, 0} : from, "cannot read the script: " + error);
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    sources_[path] = text;
    toml::parse_result parsed = toml::parse(text, std::string(path));
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        SourcePlace p = Place(e.source());
        if (p.file.empty()) p.file = path;
        // The parser gives up where an unclosed string runs out, at the end
        // of its line or of the file: name the string where it opens.
        UnclosedString open;
        if (FindUnclosedString(text, open) &&
            (p.line > open.line || (p.line == open.line && p.column >= open.column))) {
            Error(SourcePlace{p.file, open.line, open.column}, UnclosedStringMessage(open));
        } else {
            Error(p, std::string(e.description()));
        }
        return false;
    }
    toml::table document = std::move(parsed.table());
    includeStack_.push_back(path);
    bool ok = true;
    // Includes are loaded first and merged before this file's own content. Lists keep that order:
    // if the script has component A and includes a file with component B, B becomes component 1
    // and A component 2.
    if (const toml::node* include = document.get("include")) {
        std::vector<const toml::node*> names;
        if (const toml::array* list = include->as_array()) {
            for (const toml::node& n : *list) names.push_back(&n);
        } else {
            names.push_back(include);
        }
        for (const toml::node* n : names) {
            const auto name = n->value<std::string>();
            if (!name) {
                Error(Place(*n), "include takes a file name or a list of them");
                ok = false;
                continue;
            }
            const PlacedText named{Expand(*name, Place(*n)), Place(*n)};
            const std::string includedPath = PathFrom(named);
            WarnIfOutside(named, includedPath);
            toml::table included;
            // A file that fails is left out, but the loop goes on, so that faults in the other
            // includes show in the same run.
            if (Load(includedPath, Place(*n), depth + 1, included)) {
                Merge(merged, included);
            } else {
                ok = false;
            }
        }
        // Taken out before merging: two files that each have an include key would otherwise clash
        // as a key set twice, and CheckKeys does not know the key.
        document.erase("include");
    }
    includeStack_.pop_back();
    Merge(merged, document);
    return ok;
}

void ScriptReader::WarnIfOutside(const PlacedText& include, const std::string& path) {
    const std::string full = system_.AbsolutePath(path);
    if (mainFolder_.empty() || full.empty() || LiesWithin(mainFolder_, full, system_.NameCodePage() != 0)) return;
    Warning(include.place, "include \"" + include.text + "\" lies outside the script's folder: the script builds "
                           "only where that file is found as well; keep the files it includes within its folder");
}

// Tables merge key by key and lists of tables append; any other key may
// be set once only.
void ScriptReader::Merge(toml::table& into, toml::table& from) {
    // Values are moved, not copied, so the content of `from` must not be used afterwards.
    for (auto&& [key, value] : from) {
        toml::node* existing = into.get(key.str());
        if (existing == nullptr) {
            into.insert(key, std::move(value));
            continue;
        }
        // A section may thus be spread over files: one gives [build] its output, another its
        // level. If both give level, the recursion meets two plain values, keeps the first and
        // reports the second.
        if (existing->is_table() && value.is_table()) {
            Merge(*existing->as_table(), *value.as_table());
        } else if (existing->is_array_of_tables() && value.is_array_of_tables()) {
            toml::array& list = *existing->as_array();
            for (toml::node& element : *value.as_array()) list.push_back(std::move(*element.as_table()));
        } else {
            const SourcePlace first = Place(*existing);
            Error(Place(key), "\"" + std::string(key.str()) + "\" is already set at " + first.file + ":" +
                                  std::to_string(first.line) + ":" + std::to_string(first.column));
        }
    }
}

void ScriptReader::CheckKeys(const toml::table& table, const std::string& where,
                             const std::vector<const char*>& known) {
    for (auto&& [key, value] : table) {
        (void)value;
        const std::string name(key.str());
        if (std::any_of(known.begin(), known.end(), [&](const char* k) { return name == k; })) continue;
        std::string message = "unknown key \"" + name + "\" in " + where;
        // A suggestion needs a distance below 3, and each better one lowers the bar. At equal
        // distance the key found first stays, so the order of the known keys decides.
        std::size_t best = 3;
        for (const char* k : known) {
            const std::size_t d = Distance(name, k);
            if (d < best) {
                best = d;
                message = "unknown key \"" + name + "\" in " + where + "; did you mean \"" + k + "\"?";
            }
        }
        Error(Place(key), message);
    }
}

// ---- Values -----------------------------------------------------------------

std::string ScriptReader::Expand(const std::string& text, const SourcePlace& place) {
    // Goes through the text once: "$$" gives "$", "${NAME}" the define, and a "$" before anything
    // else stays. With A = "x", "${A} $$5 $7" becomes "x $5 $7", and "$${A}" becomes "${A}". What
    // a define inserts is not searched again.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '$') {
            out += '$';
            ++i;
            continue;
        }
        if (text[i] != '$' || i + 1 >= text.size() || text[i + 1] != '{') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find('}', i + 2);
        if (end == std::string::npos) {
            Error(place, "\"${\" without its closing \"}\"");
            return out + text.substr(i);
        }
        const std::string name = text.substr(i + 2, end - i - 2);
        const auto d = defines_.find(name);
        if (d == defines_.end()) {
            Error(place, "${" + name + "} is not defined (give it in [defines] or with -D " + name + "=...)");
        } else {
            out += d->second;
        }
        i = end;
    }
    return out;
}

// An absent key returns false in silence and leaves `out` as it was; callers that need the key
// test for it themselves. A value of another type is reported and also returns false, with the
// place set but the text untouched. value_exact does no conversion, so 5 is not taken for "5".
bool ScriptReader::String(const toml::table& t, const char* key, const std::string& where, PlacedText& out) {
    const toml::node* n = Find(t, key);
    if (n == nullptr) return false;
    out.place = Place(*n);
    const auto value = n->value_exact<std::string>();
    if (!value) {
        Error(out.place, std::string(key) + " in " + where + " takes a string");
        return false;
    }
    out.text = Expand(*value, out.place);
    return true;
}

// true and false become 1 and 0; a whole number in the signed 16-bit range is taken as it is, so 2
// stays 2. When the key is absent or refused `out` keeps its value, which is why callers set the
// default first.
bool ScriptReader::Switch(const toml::table& t, const char* key, const std::string& where, std::int32_t& out) {
    const toml::node* n = Find(t, key);
    if (n == nullptr) return false;
    if (const auto b = n->value_exact<bool>()) {
        out = *b ? 1 : 0;
        return true;
    }
    if (const auto i = n->value_exact<std::int64_t>(); i && *i >= -32768 && *i <= 32767) {
        out = static_cast<std::int32_t>(*i);
        return true;
    }
    Error(Place(*n), std::string(key) + " in " + where + " takes true or false");
    return false;
}

bool ScriptReader::Integer(const toml::table& t, const char* key, const std::string& where, std::int64_t low,
                           std::int64_t high, std::int64_t& out) {
    const toml::node* n = Find(t, key);
    if (n == nullptr) return false;
    const auto i = n->value_exact<std::int64_t>();
    if (!i || *i < low || *i > high) {
        Error(Place(*n), std::string(key) + " in " + where + " takes a whole number from " + std::to_string(low) +
                             " to " + std::to_string(high));
        return false;
    }
    out = *i;
    return true;
}

// Where the character at `offset` of a string value sits in its file: the
// value's raw text is walked, escapes and line breaks counted, so that a
// multi-line text names the line of the character.
SourcePlace CharacterPlace(const std::string& source, const SourcePlace& value, std::size_t offset) {
    // The value's start in the raw text.
    std::size_t at = 0;
    for (int line = 1; line < value.line && at < source.size(); ++at) {
        if (source[at] == '\n') ++line;
    }
    at += static_cast<std::size_t>(value.column > 0 ? value.column - 1 : 0);
    if (at >= source.size()) return value;
    SourcePlace p = value;
    const bool literal = source[at] == '\'';
    const bool multi = source.compare(at, 3, literal ? "'''" : "\"\"\"") == 0;
    if (source[at] != '"' && !literal) return value;
    at += multi ? 3 : 1;
    p.column += multi ? 3 : 1;
    // A newline right after the opening quotes is not part of the text.
    if (multi && at < source.size() && (source[at] == '\n' || source.compare(at, 2, "\r\n") == 0)) {
        at += source[at] == '\n' ? 1 : 2;
        ++p.line;
        p.column = 1;
    }
    // Counts bytes of the decoded UTF-8 value, the unit of `offset`, while `at` counts bytes of
    // the raw text. The two drift apart at escapes, which is why both are kept.
    std::size_t decoded = 0;
    while (at < source.size() && decoded < offset) {
        const char c = source[at];
        if (c == '\n') {
            ++p.line;
            p.column = 1;
            ++at;
            ++decoded;
            continue;
        }
        if (!literal && c == '\\' && at + 1 < source.size()) {
            const char e = source[at + 1];
            if (e == 'u' || e == 'U') {
                const std::size_t digits = e == 'u' ? 4 : 8;
                unsigned cp = static_cast<unsigned>(std::stoul(source.substr(at + 2, digits), nullptr, 16));
                decoded += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
                at += 2 + digits;
                p.column += static_cast<int>(2 + digits);
            } else if (e == '\n' || e == ' ' || e == '\t' || e == '\r') {
                // A line-ending backslash: the break and the blanks after it vanish.
                ++at;
                ++p.column;
                while (at < source.size() && (source[at] == ' ' || source[at] == '\t' || source[at] == '\r' ||
                                              source[at] == '\n')) {
                    if (source[at] == '\n') {
                        ++p.line;
                        p.column = 1;
                    } else {
                        ++p.column;
                    }
                    ++at;
                }
            } else {
                // The other escapes, such as \n or \", are two characters in the script and one
                // byte in the value.
                at += 2;
                p.column += 2;
                ++decoded;
            }
            continue;
        }
        // A character typed as it is passes byte by byte: for "é", two bytes in UTF-8, decoded
        // grows twice but the column once.
        ++at;
        ++decoded;
        // Columns count characters, not the bytes after a UTF-8 lead byte.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++p.column;
    }
    return p;
}

bool ScriptReader::Encode(const PlacedText& text, int codePage, const std::string& what, std::string& out) {
    std::size_t bad = 0;
    std::string character;
    if (EncodeToCodePage(codePage, text.text, out, bad, character)) return true;
    // The character's own place in the script's text.
    SourcePlace place = text.place;
    const auto source = sources_.find(text.place.file);
    if (source != sources_.end()) place = CharacterPlace(source->second, text.place, bad);
    // The whole character is shown: its first byte, then the bytes of the form 10xxxxxx that
    // continue it. One byte alone would be broken UTF-8 in the message.
    std::string shown = text.text.substr(bad, 1);
    for (std::size_t i = bad + 1; i < text.text.size() && (static_cast<unsigned char>(text.text[i]) & 0xC0) == 0x80; ++i)
        shown += text.text[i];
    Error(place, what + ": \"" + shown + "\" (" + character + ") has no place in code page " + std::to_string(codePage));
    return false;
}

void ScriptReader::CheckMacros(const PlacedText& text, const std::string& what, bool warnOnly) {
    const std::string& s = text.text;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        const std::size_t end = s.find('%', i + 1);
        if (end == std::string::npos) return;
        const std::string name = s.substr(i + 1, end - i - 1);
        // Only a letter followed by letters or digits is judged as a macro name. That lets %'%
        // pass, and text such as "100% of 5%", where the name would be " of 5".
        const bool word = !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) &&
                          std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        // The second percent sign is not skipped, since it may open a macro: in "5%-%Temp%" the
        // pair around "-" is no word, and the search goes on to the sign before Temp.
        if (!word) continue;
        const bool known = std::any_of(std::begin(KnownMacros), std::end(KnownMacros),
                                       [&](const char* m) { return EqualIgnoringCase(name, m); });
        if (!known) {
            const std::string message = what + ": %" + name + "% is not a directory macro (they are %Language%, "
                                        "%Windows%, %WindowsSystem%, %PureBasic%, %Mirto%, %ProgramFiles%, "
                                        "%Install%, %Current%, %Temp% and %'%)";
            if (warnOnly) {
                Warning(text.place, message);
            } else {
                Error(text.place, message);
            }
        }
        // A word uses up both of its signs, so that the closing one does not open a pair with the
        // next sign in the text.
        i = end;
    }
}

void ScriptReader::CheckLength(const std::string& bytes, const SourcePlace& place, const std::string& what) {
    // Measured on the encoded text, so callers pass what Encode gave them: a character may be two
    // bytes in UTF-8 and one in the code page. The text is reported but not cut.
    if (bytes.size() > static_cast<std::size_t>(MaxTextLength)) {
        Error(place, what + " is " + std::to_string(bytes.size()) + " bytes long; a text holds at most " +
                         std::to_string(MaxTextLength));
    }
}

// The steps build on each other: read and expand, check macros, encode, measure. `placed` receives
// the expanded UTF-8 text with its place, for callers that test the text further or point a
// message at it. It stays empty when the key is absent or not a string.
std::string ScriptReader::SharedText(const toml::table& t, const char* key, const std::string& where, bool macros,
                                     bool warnMacros, PlacedText* placed) {
    PlacedText text;
    if (!String(t, key, where, text)) return "";
    if (placed != nullptr) *placed = text;
    const std::string what = std::string(key) + " in " + where;
    if (macros) CheckMacros(text, what, warnMacros);
    std::string bytes;
    Encode(text, nameCodePage_, what, bytes);
    CheckLength(bytes, text.place, what);
    return bytes;
}

// ---- Sections ---------------------------------------------------------------

void ScriptReader::ReadDefines(const toml::table& top) {
    // Values are stored as written, without expansion, so "${B}" inside a define stays those four
    // characters. A whole number is stored in decimal: 0x10 gives "16".
    if (const toml::node* n = top.get("defines")) {
        if (const toml::table* t = n->as_table()) {
            for (auto&& [key, value] : *t) {
                const std::string name(key.str());
                if (const auto text = value.value_exact<std::string>()) {
                    defines_[name] = *text;
                } else if (const auto whole = value.value_exact<std::int64_t>()) {
                    defines_[name] = std::to_string(*whole);
                } else if (const auto flag = value.value_exact<bool>()) {
                    defines_[name] = *flag ? "true" : "false";
                } else {
                    Error(Place(value), "a define takes a string, a whole number or true or false");
                }
            }
        } else {
            Error(Place(*n), "defines must be a table");
        }
    }
    // Last, so that the command line wins over [defines]; it may also bring in names the script
    // does not list.
    for (const auto& [name, value] : commandDefines_) defines_[name] = value;
}

void ScriptReader::ReadBuild(const toml::table& top, BuildPlan& plan) {
    const toml::table* t = top.get_as<toml::table>("build");
    static const toml::table empty;
    if (t == nullptr) t = &empty;
    const std::string where = "[build]";
    CheckKeys(*t, where, {"output", "setup_exe", "uninstall_exe", "time_zone", "sign", "level", "store", "code_page",
                          "single_file"});
    PlacedText text;
    if (String(*t, "output", where, text)) plan.outputFolder = PathFrom(text);
    if (String(*t, "setup_exe", where, text)) plan.setupExe = PathFrom(text);
    if (String(*t, "uninstall_exe", where, text)) plan.uninstallExe = PathFrom(text);
    if (String(*t, "sign", where, text)) {
        // Kept as a command, not turned into a path. An empty one passes without {file}, as there
        // is then no command to complete.
        plan.signCommand = text.text;
        if (!text.text.empty() && !NamesSignedFile(text.text))
            Error(text.place, "sign in [build] has no {file}: the command would not know which program to sign; "
                              "write {file} where the path goes");
    }
    if (String(*t, "time_zone", where, text)) {
        const std::string& z = text.text;
        if (z == "local") {
            plan.timeZone.local = true;
        } else if (z == "UTC") {
            plan.timeZone = {false, 0};
        } else if (z.size() == 6 && (z[0] == '+' || z[0] == '-') && z[3] == ':' && std::isdigit(static_cast<unsigned char>(z[1])) &&
                   std::isdigit(static_cast<unsigned char>(z[2])) && std::isdigit(static_cast<unsigned char>(z[4])) &&
                   std::isdigit(static_cast<unsigned char>(z[5])) && std::stoi(z.substr(1, 2)) <= 14 &&
                   std::stoi(z.substr(4, 2)) < 60) {
            // The offset in seconds: "+05:30" gives 5 * 3600 + 30 * 60 = 19800, and "-05:30" the
            // negative of it. The test above has made sure of digits, so stoi cannot fail here,
            // and of hours up to 14 and minutes below 60.
            const int seconds = std::stoi(z.substr(1, 2)) * 3600 + std::stoi(z.substr(4, 2)) * 60;
            plan.timeZone = {false, z[0] == '-' ? -seconds : seconds};
        } else {
            Error(text.place, "time_zone takes \"local\", \"UTC\" or an offset such as \"+01:00\"");
        }
    }
    if (const toml::node* n = Find(*t, "single_file")) {
        if (const auto b = n->value_exact<bool>()) {
            plan.singleFile = *b;
        } else {
            Error(Place(*n), "single_file in [build] takes true or false");
        }
    }
    std::int64_t value = 0;
    if (Integer(*t, "level", where, 1, 9, value)) level_ = static_cast<int>(value);
    std::int32_t store = 0;
    if (Switch(*t, "store", where, store)) store_ = store != 0;
    if (const toml::node* n = t->get("code_page")) {
        const auto cp = n->value_exact<std::int64_t>();
        if (!cp || !IsKnownCodePage(static_cast<int>(*cp))) {
            Error(Place(*n), "code_page takes one of " + KnownCodePages());
        } else {
            // Stored twice: the reader encodes shared texts with it and the plan carries it on.
            // ReadLanguages leaves both alone when this key is present.
            nameCodePage_ = static_cast<int>(*cp);
            plan.nameCodePage = nameCodePage_;
        }
    }
}

void ScriptReader::ReadProduct(const toml::table& top, BuildPlan& plan) {
    SetupSettings& s = plan.settings;
    // Read() has made sure that there is one.
    const toml::table* t = top.get_as<toml::table>("product");
    const std::string where = "[product]";
    // The other keys come from the extension records' table, the same one ReadProductDetails goes
    // through, so a new row there becomes a known key here by itself.
    std::vector<const char*> known = {"name", "install_directory", "uninstaller", "logo", "program_group", "desktop",
                                      "quick_launch"};
    for (const ExtensionRecordRow& row : ExtensionRecordTable) known.push_back(row.scriptKey);
    CheckKeys(*t, where, known);
    PlacedText name;
    s.productName = SharedText(*t, "name", where, false, false, &name);
    // Catches an absent name, one that is not a string and an empty one. Only the last has a place
    // of its own; for the others the message stands at the table.
    if (name.text.empty()) {
        Error(name.place.line > 0 ? name.place : Place(*t), "[product] needs a name: it names the registration and the log");
    } else {
        if (HoldsLogLineEnd(s.productName))
            Error(name.place, "the product name becomes a line of the uninstall log and must not hold CR, LF or NUL");
        if (HasVersionNumber(name.text))
            Warning(name.place, "the product name holds a version number; it names the registry key and the "
                                "uninstall log, which a later version must find under the same name");
    }
    if (const toml::node* n = t->get("install_directory")) {
        // false means no directory page and stores a marker instead of a folder. true is no folder
        // either; it goes on to SharedText, which reports that a string is needed.
        if (const auto b = n->value_exact<bool>(); b && !*b) {
            s.installDirectory = NoDirectoryPageMarker;
        } else {
            PlacedText dir;
            s.installDirectory = SharedText(*t, "install_directory", where, true, false, &dir);
            // The test is made on the UTF-8 text, not on the encoded bytes: in a double-byte code
            // page the second byte of a character can equal a backslash.
            if (!dir.text.empty() && dir.text.back() != '\\') {
                Error(dir.place, "install_directory must end in a backslash once its macros are expanded");
            } else if (dir.text.empty() && n->is_string()) {
                // Only for a string that is empty. For another type String has already reported
                // the fault, and a second message would add nothing.
                Error(dir.place, "install_directory is empty; give a folder, or false for no directory page");
            }
        }
    } else {
        Error(Place(*t), "[product] needs install_directory (a folder ending in a backslash, or false for no "
                         "directory page)");
    }
    // The default must be in place before Switch, which leaves it alone when the key is absent.
    // desktop and quick_launch start from what the settings already hold.
    s.createUninstaller = 1;
    Switch(*t, "uninstaller", where, s.createUninstaller);
    s.programGroupDefault = 1;
    Switch(*t, "program_group", where, s.programGroupDefault);
    Switch(*t, "desktop", where, s.desktopDefault);
    Switch(*t, "quick_launch", where, s.quickLaunchDefault);
    PlacedText logo;
    if (String(*t, "logo", where, logo)) {
        plan.logoPath = PathFrom(logo);
        plan.logoPlace = logo.place;
    }
    ReadProductDetails(*t, where, s);
}

// Any of these keys, an empty one too, gives the setup the extension block:
// the product's entry in the list of installed programs becomes whole.
void ScriptReader::ReadProductDetails(const toml::table& t, const std::string& where, SetupSettings& s) {
    for (const ExtensionRecordRow& row : ExtensionRecordTable) {
        PlacedText given;
        if (!String(t, row.scriptKey, where, given)) continue;
        s.hasExtensionBlock = true;
        const std::string what = std::string(row.scriptKey) + " in " + where;
        if (row.directoryMacros) CheckMacros(given, what, false);
        std::string& value = s.productDetails.*row.member;
        // A value that cannot be encoded has had its message; judging what is left of it could
        // report the same fault twice.
        if (!Encode(given, nameCodePage_, what, value)) continue;
        const std::string fault = ExtensionValueFault(row, value);
        if (!fault.empty()) Error(given.place, what + " " + fault);
    }
}

void ScriptReader::ReadPrograms(const toml::table& top, BuildPlan& plan) {
    const toml::table* t = top.get_as<toml::table>("programs");
    if (t == nullptr) return;
    SetupSettings& s = plan.settings;
    const std::string where = "[programs]";
    CheckKeys(*t, where, {"after_install", "after_install_parameters", "before_uninstall",
                          "before_uninstall_parameters", "final", "final_parameters"});
    s.afterInstallProgram = SharedText(*t, "after_install", where, true, false);
    s.afterInstallParameters = SharedText(*t, "after_install_parameters", where, true, true);
    PlacedText uninstall, parameters;
    s.uninstallProgram = SharedText(*t, "before_uninstall", where, true, false, &uninstall);
    s.uninstallParameters = SharedText(*t, "before_uninstall_parameters", where, true, true, &parameters);
    // Both become lines of the uninstall log.
    if (HoldsLogLineEnd(s.uninstallProgram))
        Error(uninstall.place, "before_uninstall becomes a line of the uninstall log and must not hold CR, LF or NUL");
    if (HoldsLogLineEnd(s.uninstallParameters))
        Error(parameters.place,
              "before_uninstall_parameters becomes a line of the uninstall log and must not hold CR, LF or NUL");
    s.finalProgram = SharedText(*t, "final", where, true, false);
    s.finalParameters = SharedText(*t, "final_parameters", where, true, true);
}

// A string is accepted for any text. Texts shown as rich text also take a table, which must hold
// just one of file, plain and rich. Returns false when there is no usable text; a line break or a
// length found at fault after encoding is reported, but still returns true.
bool ScriptReader::ReadLanguageText(const toml::node& node, const LanguageTextRow& row, int codePage,
                                    const std::string& where, std::string& out) {
    const std::string what = std::string(row.scriptKey) + " of " + where;
    const bool rich = row.richText;
    PlacedText text;
    text.place = Place(node);
    // Plain converts even a text that looks like rich text, Rich never converts, and Auto, used
    // for strings and files, asks IsRichText.
    enum class Form { Auto, Plain, Rich } form = Form::Auto;
    if (const auto s = node.value_exact<std::string>()) {
        text.text = Expand(*s, text.place);
    } else if (const toml::table* t = node.as_table(); t != nullptr && rich) {
        CheckKeys(*t, what, {"file", "plain", "rich"});
        int forms = 0;
        PlacedText value;
        if (String(*t, "plain", what, value)) {
            text = value;
            form = Form::Plain;
            ++forms;
        }
        if (String(*t, "rich", what, value)) {
            text = value;
            form = Form::Rich;
            ++forms;
        }
        if (String(*t, "file", what, value)) {
            std::vector<unsigned char> bytes;
            std::string error;
            // The path counts from the script file that holds the key. The content goes on without
            // Expand, so "${" in it stays as it is, and Encode takes it as UTF-8.
            if (!system_.ReadWhole(PathFrom(value), bytes, error)) {
                Error(value.place, "cannot read " + value.text + ": " + error);
                return false;
            }
            text.text.assign(bytes.begin(), bytes.end());
            text.place = value.place;
            ++forms;
        }
        if (forms != 1) {
            Error(Place(node), what + " takes one of file, plain and rich");
            return false;
        }
    } else {
        Error(Place(node), what + (rich ? " takes a string or a table with file, plain or rich" : " takes a string"));
        return false;
    }
    if (!Encode(text, codePage, what, out)) return false;
    if (row.logLine != nullptr && HoldsLogLineEnd(out)) {
        Error(text.place, what + " becomes a line of the uninstall log and must not hold CR, LF or NUL");
    }
    // Converting comes after encoding, because PlainToRichText works on bytes of the code page,
    // and before measuring, because it lengthens the text: a byte such as 0xE9 becomes the four
    // characters \'e9.
    if (rich && (form == Form::Plain || (form == Form::Auto && !IsRichText(out)))) out = PlainToRichText(out, codePage);
    CheckLength(out, text.place, what);
    return true;
}

// Fills languages_ and the settings' languages in step, one entry per name in `use`, then settles
// the default language and the code page of shared texts. It must come before the readers that
// need names per language or call SharedText.
void ScriptReader::ReadLanguages(const toml::table& top, BuildPlan& plan) {
    SetupSettings& s = plan.settings;
    const toml::table* t = top.get_as<toml::table>("languages");
    static const toml::table empty;
    if (t == nullptr) t = &empty;
    CheckKeys(*t, "[languages]", {"use", "default"});
    const toml::table* overrides = top.get_as<toml::table>("language");
    if (const toml::node* n = top.get("language"); n != nullptr && overrides == nullptr)
        Error(Place(*n), "language must be a table of languages: [language.NAME]");

    // The languages in their order.
    std::vector<PlacedText> use;
    if (const toml::node* n = t->get("use")) {
        const toml::array* list = n->as_array();
        if (list == nullptr || list->empty()) {
            Error(Place(*n), "use in [languages] takes a list of language names");
        } else {
            for (const toml::node& e : *list) {
                const auto name = e.value_exact<std::string>();
                if (!name) {
                    Error(Place(e), "use in [languages] takes a list of language names");
                    continue;
                }
                use.push_back({Expand(*name, Place(e)), Place(e)});
            }
        }
    } else {
        use.push_back({"English", Place(*t)});
    }
    if (use.size() > static_cast<std::size_t>(MaxLanguages)) {
        // Index MaxLanguages is the first language too many, so the message stands there. The list
        // is then cut, so that the steps below work with an allowed number.
        Error(use[static_cast<std::size_t>(MaxLanguages)].place,
              "a setup offers at most " + std::to_string(MaxLanguages) + " languages");
        use.resize(static_cast<std::size_t>(MaxLanguages));
    }
    if (overrides != nullptr) {
        for (auto&& [key, value] : *overrides) {
            const std::string name(key.str());
            if (std::none_of(use.begin(), use.end(), [&](const PlacedText& u) { return u.text == name; }))
                Error(Place(key), "[language." + name + "] is not in the list of [languages] use");
        }
    }

    std::vector<std::string> upperNames;
    for (const PlacedText& u : use) {
        const std::string where = "[language." + u.text + "]";
        const BuiltinLanguage* builtin = FindBuiltinLanguage(u.text);
        const toml::table* own = overrides != nullptr ? overrides->get_as<toml::table>(u.text) : nullptr;
        static const toml::table none;
        if (own == nullptr) own = &none;
        std::vector<const char*> known = {"code_page", "base", "name"};
        for (const LanguageTextRow& row : ScriptTextRows()) known.push_back(row.scriptKey.data());
        for (auto&& [key, value] : *own) {
            (void)value;
            const std::string k(key.str());
            if (std::none_of(known.begin(), known.end(), [&](const char* x) { return k == x; })) {
                std::string message = "unknown key \"" + k + "\" in " + where;
                for (const char* x : known) {
                    if (Distance(k, x) <= 2) {
                        message += "; did you mean \"" + std::string(x) + "\"?";
                        break;
                    }
                }
                Error(Place(key), message);
            }
        }
        // Texts not given come from the base language: the built-in one of
        // that name, or the one named by base.
        const BuiltinLanguage* base = builtin;
        if (const toml::node* b = own->get("base")) {
            const auto name = b->value_exact<std::string>();
            // A wrong base leaves none at all, even for a built-in language, so texts not given
            // are then listed as missing too.
            base = name ? FindBuiltinLanguage(*name) : nullptr;
            if (base == nullptr) Error(Place(*b), "base names a built-in language (see setupbuild languages)");
        }
        // The first source that has one wins: the language itself if it is built in, else its
        // base, else 0 for none. A new language with a base thus starts with the base's code page,
        // and a code_page of its own replaces it below.
        int codePage = builtin != nullptr ? builtin->codePage : base != nullptr ? base->codePage : 0;
        if (const toml::node* c = own->get("code_page")) {
            const auto cp = c->value_exact<std::int64_t>();
            if (!cp || !IsKnownCodePage(static_cast<int>(*cp))) {
                Error(Place(*c), "code_page takes one of " + KnownCodePages());
            } else {
                codePage = static_cast<int>(*cp);
            }
        }
        if (codePage == 0) {
            Error(u.place, "\"" + u.text + "\" is not a built-in language (see setupbuild languages); give "
                           "[language." + u.text + "] its code_page and its texts, or a base");
        }
        // Entered even without a code page, then with 1252, and an empty entry goes into the
        // settings further down. Both lists so keep the same positions, and names per language can
        // still be read.
        languages_.push_back({u.text, codePage == 0 ? 1252 : codePage, u.place});

        LanguageTexts texts;
        // The name the list shows is the language's key unless name says otherwise.
        PlacedText shownName = u;
        String(*own, "name", where, shownName);
        if (codePage == 0) {
            s.languages.emplace_back();
            continue;
        }
        std::string name;
        Encode(shownName, codePage, "the language name", name);
        CheckLength(name, shownName.place, "the language name");
        texts.languageName = name;
        std::vector<std::string> missing;
        for (const LanguageTextRow& row : ScriptTextRows()) {
            const std::string key(row.scriptKey);
            std::string& out = texts.*row.member;
            // The script's own text comes first, then the base's; what neither has is collected,
            // so that one message can name all of it.
            if (const toml::node* n = own->get(key)) {
                ReadLanguageText(*n, row, codePage, where, out);
            } else if (base != nullptr) {
                // The built-in texts are UTF-8 values too, with ${PRODUCT} in
                // them; a product without a name is reported at [product] alone.
                const std::string& builtinText = base->texts.*row.member;
                PlacedText text{defines_.count("PRODUCT") != 0 ? Expand(builtinText, u.place) : builtinText, u.place};
                const std::string what = key + " of the built-in " + base->name;
                if (Encode(text, codePage, what, out)) {
                    if (row.richText && !IsRichText(out)) out = PlainToRichText(out, codePage);
                }
            } else {
                missing.push_back(key);
            }
        }
        if (!missing.empty() && codePage != 0) {
            std::string list;
            for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
            Error(u.place, where + " lacks the texts " + list);
        }
        // The preselection compares upper-case names with the system's.
        const std::string upper = UpperCase(name);
        if (use.size() > 1) {
            bool choosable = false;
            // Primary language numbers on Windows have ten bits, so 0 to 0x3FF covers them all.
            // Numbers without a name are passed over.
            for (int id = 0; id < 0x400 && !choosable; ++id) {
                const std::string system = SystemLanguageName(id);
                choosable = !system.empty() && UpperCase(system) == upper;
            }
            if (!choosable)
                Warning(shownName.place, "the installer never preselects \"" + shownName.text +
                                             "\": no system language has that name (see setupbuild languages)");
            if (std::find(upperNames.begin(), upperNames.end(), upper) != upperNames.end())
                Warning(shownName.place,
                        "\"" + shownName.text + "\" preselects like a language before it, which then never is");
        }
        upperNames.push_back(upper);
        s.languages.push_back(std::move(texts));
    }
    s.lastLanguage = static_cast<std::int32_t>(s.languages.size()) - 1;

    s.defaultLanguage = 0;
    PlacedText fallback;
    if (String(*t, "default", "[languages]", fallback)) {
        // The key from `use` is compared, not the name shown to the user. An absent or unknown
        // default leaves index 0, the first language.
        const auto found = std::find_if(languages_.begin(), languages_.end(),
                                        [&](const LanguageUse& l) { return l.key == fallback.text; });
        if (found == languages_.end()) {
            Error(fallback.place, "the default language \"" + fallback.text + "\" is not in the list of [languages] use");
        } else {
            s.defaultLanguage = static_cast<std::int32_t>(found - languages_.begin());
        }
    }
    // Texts shared by all languages go in the default language's code page
    // unless [build] says otherwise.
    if (top.get_as<toml::table>("build") == nullptr || !top.get_as<toml::table>("build")->get("code_page")) {
        if (!languages_.empty()) nameCodePage_ = languages_[static_cast<std::size_t>(s.defaultLanguage)].codePage;
        plan.nameCodePage = nameCodePage_;
    }
}

// Yields one name per language in the order of languages_, so that index i belongs to language i.
// False means that the key was absent or of the wrong type and no list was made; other faults are
// reported and still return true.
bool ScriptReader::ReadNames(const toml::table& t, const std::string& where, std::vector<std::string>& names) {
    names.clear();
    const toml::node* n = t.get("name");
    if (n == nullptr) {
        Error(Place(t), where + " needs a name");
        return false;
    }
    if (const auto s = n->value_exact<std::string>()) {
        const PlacedText text{Expand(*s, Place(*n)), Place(*n)};
        // The same text is encoded once per language, since it may fit one code page and not
        // another: "é" is byte 0xE9 in 1252 but does not exist in 1251.
        for (const LanguageUse& l : languages_) {
            std::string bytes;
            Encode(text, l.codePage, "the name of " + where + " in " + l.key, bytes);
            CheckLength(bytes, text.place, "the name of " + where);
            names.push_back(bytes);
        }
        return true;
    }
    const toml::table* perLanguage = n->as_table();
    if (perLanguage == nullptr) {
        Error(Place(*n), "name in " + where + " takes a string or a table of one string per language");
        return false;
    }
    for (auto&& [key, value] : *perLanguage) {
        (void)value;
        const std::string k(key.str());
        if (std::none_of(languages_.begin(), languages_.end(), [&](const LanguageUse& l) { return l.key == k; }))
            Error(Place(key), "\"" + k + "\" is not in the list of [languages] use");
    }
    for (const LanguageUse& l : languages_) {
        const toml::node* v = perLanguage->get(l.key);
        std::string bytes;
        if (v == nullptr) {
            Error(Place(*n), "name in " + where + " has no text for " + l.key);
        } else if (const auto s = v->value_exact<std::string>()) {
            const PlacedText text{Expand(*s, Place(*v)), Place(*v)};
            Encode(text, l.codePage, "the name of " + where + " in " + l.key, bytes);
            CheckLength(bytes, text.place, "the name of " + where);
        } else {
            Error(Place(*v), "a name takes a string");
        }
        // Appended after an error too, then without a usable text, or the names that follow would
        // belong to the wrong language.
        names.push_back(bytes);
    }
    return true;
}

// Makes two entries per [[component]], one for the settings and one for the build, and appends
// them together, so that the same index means the same component in both lists. A fault in one
// component does not end the loop, so the ones after it are checked too.
void ScriptReader::ReadComponents(const toml::table& top, BuildPlan& plan) {
    const toml::node* n = top.get("component");
    if (n == nullptr) return;
    const toml::array* list = n->as_array();
    if (list == nullptr || !list->is_array_of_tables()) {
        Error(Place(*n), "components are tables: [[component]]");
        return;
    }
    int number = 0;
    std::vector<std::vector<std::string>> names;   // each component's, one per language
    for (const toml::node& element : *list) {
        ++number;
        const toml::table& t = *element.as_table();
        const std::string where = "component " + std::to_string(number);
        // Tested for equality, so the message comes once, at the first component too many, and not
        // at each one after it.
        if (number == MaxComponents + 1)
            Error(Place(t), "a setup holds at most " + std::to_string(MaxComponents) + " components");
        CheckKeys(t, where, {"name", "source", "include", "exclude", "files", "attributes", "destination", "selected",
                             "changeable", "overwrite", "size", "program", "parameters", "level", "store"});
        ComponentEntry c;
        ComponentSource source;
        source.place = Place(t);
        // Compared before it joins the list, or it would clash with itself. A component whose
        // names failed is appended all the same, so that position plus one stays the component's
        // number.
        if (ReadNames(t, where, c.name)) CheckComponentName(c.name, Place(*t.get("name")), where, names);
        names.push_back(c.name);
        if (String(t, "source", where, source.source)) {
            source.folder = PathFrom(source.source);
            // Tested on the text in the script, because PathFrom may have put the script's own
            // folder in front, and that may be absolute.
            if (IsAbsolutePath(source.source.text))
                Warning(source.source.place, "source \"" + source.source.text + "\" is an absolute path: the script "
                                             "builds only where that folder is; name it relative to the script");
        } else if (!t.get("source")) {
            Error(Place(t), where + " needs a source folder");
        }
        for (const char* key : {"include", "exclude", "files"}) {
            const toml::node* p = t.get(key);
            if (p == nullptr) continue;
            std::vector<PlacedText>& patterns = std::string(key) == "include" ? source.include
                                                : std::string(key) == "exclude" ? source.exclude
                                                                                : source.files;
            const toml::array* items = p->as_array();
            if (items == nullptr) {
                Error(Place(*p), std::string(key) + " in " + where + " takes a list of strings");
                continue;
            }
            for (const toml::node& item : *items) {
                const auto s = item.value_exact<std::string>();
                if (!s || s->empty()) {
                    Error(Place(item), std::string(key) + " in " + where + " takes a list of strings");
                    continue;
                }
                patterns.push_back({Expand(*s, Place(item)), Place(item)});
            }
        }
        // The presence of the key decides, even if its list is empty or faulty, so that "**" is
        // not put in for a component that lists its files.
        source.listed = t.get("files") != nullptr;
        if (source.listed && (t.get("include") || t.get("exclude")))
            Error(Place(*t.get("files")), "files in " + where + " lists the entries itself: drop include and exclude");
        // Without include patterns a component takes everything below its source folder. The
        // pattern gets the component's place, as it has no line of its own.
        if (!source.listed && source.include.empty()) source.include.push_back({"**", source.place});
        if (const toml::node* a = t.get("attributes")) {
            if (const toml::table* at = a->as_table()) {
                for (auto&& [key, value] : *at) {
                    const auto bits = value.value_exact<std::int64_t>();
                    if (!bits || *bits < 0 || *bits > 0xFFFFFFFFLL) {
                        Error(Place(value), "attributes take a file's attribute bits, such as 0x21");
                        continue;
                    }
                    source.attributes[std::string(key.str())] = static_cast<std::uint32_t>(*bits);
                }
            } else {
                Error(Place(*a), "attributes in " + where + " takes a table of file paths and attribute bits");
            }
        }
        PlacedText destination;
        c.destination = SharedText(t, "destination", where, true, false, &destination);
        if (!t.get("destination")) {
            Error(Place(t), where + " needs a destination folder, such as \"%Install%\\\\\"");
        } else if (destination.text.empty() || destination.text.back() != '\\') {
            // Without the backslash "%Install%\bin" and the entry "a.dll" would give
            // "%Install%\bina.dll".
            Error(destination.place, "the destination of " + where + " must end in a backslash once its macros are "
                                     "expanded: entry names are appended to it");
        }
        c.selected = 1;
        Switch(t, "selected", where, c.selected);
        c.changeable = 1;
        Switch(t, "changeable", where, c.changeable);
        if (const toml::node* o = t.get("overwrite")) {
            if (const auto name = o->value_exact<std::string>()) {
                // A name must match exactly, with case. A number in the signed 16-bit range passes
                // below as well, even one that has no name in the table.
                const auto mode = std::find_if(std::begin(OverwriteModes), std::end(OverwriteModes),
                                               [&](const OverwriteMode& m) { return *name == m.name; });
                if (mode == std::end(OverwriteModes)) {
                    Error(Place(*o), "overwrite takes \"ask\", \"replace-older-keep-same\" or \"replace-older-and-same\"");
                } else {
                    c.overwriteMode = static_cast<std::int16_t>(mode->mode);
                }
            } else if (const auto number16 = o->value_exact<std::int64_t>(); number16 && *number16 >= -32768 && *number16 <= 32767) {
                c.overwriteMode = static_cast<std::int16_t>(*number16);
            } else {
                Error(Place(*o), "overwrite takes \"ask\", \"replace-older-keep-same\" or \"replace-older-and-same\"");
            }
        }
        std::int64_t size = 0;
        if (Integer(t, "size", where, -2147483648LL, 2147483647LL, size)) {
            c.size = static_cast<std::int32_t>(size);
            source.sizeGiven = true;
        } else if (t.get("size")) {
            source.sizeGiven = true;
        }
        PlacedText program;
        c.runProgram = SharedText(t, "program", where, true, false, &program);
        c.runParameters = SharedText(t, "parameters", where, true, true);
        // A component with a program is unpacked into a temporary folder
        // and none of its files is recorded, wherever they go.
        if (!program.text.empty() && !destination.text.empty() &&
            !ContainsIgnoringCase(destination.text, "%TEMP%")) {
            // The macro may stand anywhere in the destination and in any case, so "%temp%\setup\"
            // draws no warning.
            Warning(program.place, where + " runs a program, so the installer records none of its files: outside "
                                   "%Temp% they stay on the computer when the product is uninstalled");
        }
        // [build] sets the start and the component's own keys replace it one by one: a component
        // that gives only store keeps the common level.
        source.options.level = level_;
        source.options.storeOnly = store_;
        std::int64_t level = 0;
        if (Integer(t, "level", where, 1, 9, level)) source.options.level = static_cast<int>(level);
        std::int32_t store = 0;
        if (Switch(t, "store", where, store)) source.options.storeOnly = store != 0;
        plan.settings.components.push_back(std::move(c));
        plan.components.push_back(std::move(source));
    }
}

void ScriptReader::CheckComponentName(const std::vector<std::string>& name, const SourcePlace& place,
                                      const std::string& where, const std::vector<std::vector<std::string>>& earlier) {
    // Goes through the earlier components in order and stops at the first one that shares a
    // caption, so a component gets one message at most.
    for (std::size_t other = 0; other < earlier.size(); ++other) {
        std::string languages;   // those in which the two captions are one
        std::size_t same = 0;
        for (std::size_t l = 0; l < name.size() && l < earlier[other].size(); ++l) {
            if (name[l].empty() || name[l] != earlier[other][l]) continue;
            languages += (languages.empty() ? "" : ", ") + languages_[l].key;
            ++same;
        }
        if (same == 0) continue;
        const std::string like = where + " has the same name as component " + std::to_string(other + 1);
        const std::string fix = ": the directory page shows two check boxes alike; give each component a name of its own";
        // With English and German in use, "Tools" for both components in English but "Werkzeuge"
        // and "Extras" in German gives same = 1 of 2 and so a warning; captions equal in both
        // languages are an error.
        if (same == languages_.size()) {
            Error(place, like + fix);
        } else {
            Warning(place, like + " in " + languages + fix);
        }
        return;
    }
}

void ScriptReader::ReadShortcuts(const toml::table& top, const char* key, std::vector<ShortcutEntry>& list,
                                 std::vector<ShortcutTarget>& targets) {
    // Serves the three shortcut lists; `key` is both the name of the list in the script and part
    // of the messages. `list` gets one entry per table, while `targets` gathers the targets of all
    // three calls.
    const toml::node* n = top.get(key);
    if (n == nullptr) return;
    const toml::array* items = n->as_array();
    if (items == nullptr || !items->is_array_of_tables()) {
        Error(Place(*n), std::string("shortcuts are tables: [[") + key + "]]");
        return;
    }
    int number = 0;
    for (const toml::node& element : *items) {
        ++number;
        const toml::table& t = *element.as_table();
        const std::string where = std::string(key) + " shortcut " + std::to_string(number);
        if (number == MaxShortcuts + 1) Error(Place(t), "too many shortcuts in one list");
        CheckKeys(t, where, {"name", "target", "icon_file", "icon_number"});
        ShortcutEntry e;
        ReadNames(t, where, e.name);
        PlacedText target;
        e.target = SharedText(t, "target", where, true, false, &target);
        if (!t.get("target")) Error(Place(t), where + " needs a target");
        if (!e.target.empty()) targets.push_back({where, e.target, target.place});
        e.iconFile = SharedText(t, "icon_file", where, true, false);
        e.iconNumber = 1;
        std::int64_t icon = 0;
        if (Integer(t, "icon_number", where, -32768, 32767, icon)) e.iconNumber = static_cast<std::int32_t>(icon);
        list.push_back(std::move(e));
    }
}

bool ScriptReader::Read(const std::string& path, BuildPlan& plan) {
    // The diagnostics may already hold errors from before, so success means that none was added,
    // not that there are none. Warnings do not count.
    const std::size_t before = diagnostics_.ErrorCount();
    mainPath_ = path;
    mainFolder_ = FolderOf(system_.AbsolutePath(path));
    const bool loaded = Load(path, SourcePlace{}, 0, top_);
    // Filled before the result of Load is looked at, so the list of files is there even for a
    // script that fails.
    for (const auto& [file, text] : sources_) plan.scriptFiles.push_back(file);
    // After a failed load the table may lack whole files, and checking it could report faults that
    // are not there.
    if (!loaded) return false;
    CheckKeys(top_, "the script", {"defines", "product", "programs", "languages", "language", "component",
                                   "program_group", "desktop", "quick_launch", "build"});
    // Every other table takes the product's name: without [product] the one
    // fault to report is that.
    if (const toml::node* product = top_.get("product"); product == nullptr || !product->is_table()) {
        Error(product != nullptr ? Place(*product) : SourcePlace{mainPath_, 1, 1},
              product != nullptr ? "product must be a table: [product]" : "the script has no [product] table");
        return false;
    }
    ReadDefines(top_);
    // The product's name is known to every text as ${PRODUCT}.
    if (const toml::table* product = top_.get_as<toml::table>("product")) {
        // A PRODUCT from [defines] or the command line wins. The name may itself use defines, so
        // it is expanded here, after ReadDefines.
        if (const auto name = (*product)["name"].value_exact<std::string>(); name && !defines_.count("PRODUCT"))
            defines_["PRODUCT"] = Expand(*name, Place(*product->get("name")));
    }
    // The order matters: ReadBuild may fix the code page, ReadLanguages otherwise takes it from
    // the default language, and the readers after them encode with it. ReadLanguages also settles
    // the languages that ReadNames goes through for components and shortcuts.
    ReadBuild(top_, plan);
    ReadLanguages(top_, plan);
    ReadProduct(top_, plan);
    ReadPrograms(top_, plan);
    ReadComponents(top_, plan);
    ReadShortcuts(top_, "program_group", plan.settings.programGroupShortcuts, plan.shortcutTargets);
    ReadShortcuts(top_, "desktop", plan.settings.desktopShortcuts, plan.shortcutTargets);
    ReadShortcuts(top_, "quick_launch", plan.settings.quickLaunchShortcuts, plan.shortcutTargets);
    return diagnostics_.ErrorCount() == before;
}

}  // namespace

// Keeps the separator, so that folder and name together give the path again: "parts/ui.toml" gives
// "parts/", and "ui.toml" gives an empty text. FullPathOf relies on this when it cuts the name off
// by length.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Goes by form alone, whatever the system: a leading slash of either kind, or a colon as the
// second character, so "C:\x" and "C:x" both count.
bool IsAbsolutePath(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// Compares text and does not resolve "..", so both arguments should be full paths. A folder lies
// within itself, and trailing slashes on the folder make no difference.
bool LiesWithin(const std::string& folder, const std::string& path, bool ignoreCase) {
    std::string root = folder, full = path;
    std::replace(root.begin(), root.end(), '\\', '/');
    std::replace(full.begin(), full.end(), '\\', '/');
    while (!root.empty() && root.back() == '/') root.pop_back();
    if (full.size() < root.size()) return false;
    const std::string start = full.substr(0, root.size());
    if (ignoreCase ? !EqualIgnoringCase(start, root) : start != root) return false;
    // "/a/bc" does not lie within "/a/b".
    return full.size() == root.size() || full[root.size()] == '/' || root.empty();
}

// An absolute path stands by itself and drops the folder; with an empty folder a relative path
// stays relative. A slash is added only where the folder lacks one, so "parts" and "parts/" with
// "a.txt" both give "parts/a.txt".
std::string JoinPath(const std::string& folder, const std::string& path) {
    if (IsAbsolutePath(path) || folder.empty()) return path;
    const char last = folder.back();
    return folder + (last == '/' || last == '\\' ? "" : "/") + path;
}

// Null for a number without a name, which a script may give, so callers have to test for it.
const char* OverwriteModeName(int mode) {
    for (const OverwriteMode& m : OverwriteModes) {
        if (m.mode == mode) return m.name;
    }
    return nullptr;
}

// Each call gets a fresh reader, so nothing carries over between scripts. On false the plan may be
// partly filled.
bool ReadSetupScript(const std::string& path, const std::map<std::string, std::string>& defines,
                     BuilderSystem& system, BuildPlan& plan, Diagnostics& diagnostics) {
    ScriptReader reader(system, diagnostics, defines);
    return reader.Read(path, plan);
}

}  // namespace suite
