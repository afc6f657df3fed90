#include "tools/builder/setup_folder_builder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "common/byte_order.h"
#include "common/text.h"
#include "container/crc32.h"
#include "tools/builder/code_page.h"
#include "tools/builder/glob_pattern.h"
#include "tools/builder/own_files.h"
#include "tools/builder/script_reader.h"
#include "tools/builder/single_file_writer.h"
#include "tools/builder/source_links.h"
#include "tools/pack_writer.h"
#include "tools/settings_writer.h"
#include "tools/single_file_items.h"

#ifndef SUITE_WIN32_BIN
#define SUITE_WIN32_BIN ""
#endif

namespace suite {
namespace {

constexpr std::uint32_t AttributeReadOnly = 0x01;
constexpr int LogoWidth = 590;
constexpr int LogoHeight = 60;

// One file of one component, as it goes into the pack.
struct Entry {
    std::size_t component = 0;
    std::string path;          // as the system opens it
    std::uint64_t size = 0;
    PackEntryInfo info;
    const SourcePlace* place = nullptr;   // where the script chose it, in the plan
};

std::string ForwardSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// What one of the build's own names below a source folder is, for a build
// of a single file or of a folder.
std::string OwnNameMeaning(OwnKind kind, bool singleFile) {
    switch (kind) {
    case OwnKind::Script: return "this build's script";
    case OwnKind::Output: return singleFile ? "the setup folder a build of this script writes" : "the setup folder this build writes";
    case OwnKind::SingleFile: return singleFile ? "the single file this build writes" : "the single file a build of this script writes";
    case OwnKind::SingleFileTwin: return "what a build writes beside its single file";
    case OwnKind::OutputTwin: break;
    }
    return "a folder this build writes beside its setup folder";
}

// Whether an exclude pattern names the setup folder or the single file,
// which it finds nothing in before the first build.
bool ExcludesOutput(const std::string& pattern, const std::vector<OwnName>& own, int systemCodePage) {
    return std::any_of(own.begin(), own.end(), [&](const OwnName& o) {
        const std::string name = SystemNameToUtf8(systemCodePage, o.name);
        return (o.kind == OwnKind::SingleFile && MatchesPattern(pattern, name)) ||
               (o.kind == OwnKind::Output && MatchesPattern(pattern, name + "/Settings"));
    });
}

std::string Clock(double seconds) {
    // Rounds to the nearest second: 89.6 becomes 90 and prints as "1:30".
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Progress on the error stream: a bar redrawn in place on a terminal, a
// plain line per pack otherwise, a line per file with -v, nothing with -q.
class BuildProgress {
public:
    BuildProgress(Verbosity verbosity, bool terminal, std::ostream& err, std::uint64_t files, std::uint64_t bytes)
        : verbosity_(verbosity), terminal_(terminal), err_(err), totalFiles_(files), totalBytes_(bytes) {}
    ~BuildProgress() { ClearBar(); }

    // Called from the writing thread alone, in pack order, so the counters need no lock. The count
    // goes up before the bar is drawn, since DrawBar compares it with the total to let the last
    // file through.
    void EntryDone(const Entry& entry, const PackEntryResult& result) {
        ++files_;
        bytes_ += entry.size;
        if (verbosity_ == Verbosity::Verbose) {
            ClearBar();
            err_ << "  " << entry.info.name << "  " << entry.size << " -> " << result.packedSize << " ("
                 << PackStorageName(result.storage) << ")\n";
        }
        if (verbosity_ != Verbosity::Quiet && terminal_) DrawBar(false);
    }

    void PackDone(std::size_t number, std::size_t files, std::uint64_t in, std::uint64_t packed) {
        if (verbosity_ == Verbosity::Quiet) return;
        ClearBar();
        err_ << "pack " << number << ": " << Counted(files, "file") << ", " << Megabytes(in) << " -> "
             << Megabytes(packed) << "\n";
        if (terminal_) DrawBar(true);
    }

    void ClearBar() {
        if (width_ == 0) return;
        err_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
        width_ = 0;
    }

private:
    void DrawBar(bool force) {
        const auto now = std::chrono::steady_clock::now();
        // Redraws are held to one in 100 ms; the last file and a forced call pass anyway, so the
        // bar does not stop short of the end.
        if (!force && now - last_ < std::chrono::milliseconds(100) && files_ != totalFiles_) return;
        last_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        // totalBytes_ is the sum of the same entry sizes that EntryDone adds up, so the fraction
        // stays between 0 and 1 and neither string length below can go negative. 50 of 200 bytes
        // give 0.25 and 6 of 24 marks; a build with only empty files counts as full.
        const double fraction = totalBytes_ == 0 ? 1.0 : static_cast<double>(bytes_) / static_cast<double>(totalBytes_);
        const double rate = elapsed > 0 ? static_cast<double>(bytes_) / elapsed : 0;
        const int filled = static_cast<int>(fraction * 24);
        std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(24 - filled), ' ') + "] " + std::to_string(files_) +
                           "/" + std::to_string(totalFiles_) + " files  " + Megabytes(bytes_) + " of " +
                           Megabytes(totalBytes_) + "  " + Megabytes(static_cast<std::uint64_t>(rate)) + "/s";
        // The estimate uses the average rate so far: 300 MB left at 20 MB/s shows 0:15. It is left
        // out while the rate is 0, which would divide by zero.
        if (rate > 0 && bytes_ < totalBytes_)
            line += "  " + Clock(static_cast<double>(totalBytes_ - bytes_) / rate) + " left";
        // Spaces cover the tail of a longer line drawn before, as "\r" moves back without erasing.
        err_ << "\r" << line << std::string(width_ > line.size() ? width_ - line.size() : 0, ' ') << std::flush;
        width_ = line.size();
    }

    Verbosity verbosity_;
    bool terminal_;
    std::ostream& err_;
    std::uint64_t totalFiles_;
    std::uint64_t totalBytes_;
    std::uint64_t files_ = 0;
    std::uint64_t bytes_ = 0;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_;
};

class FolderBuilder {
public:
    FolderBuilder(BuildPlan& plan, const BuildOptions& options, BuilderSystem& system, Diagnostics& diagnostics,
                  std::ostream& out, std::ostream& err)
        : plan_(plan), options_(options), system_(system), diagnostics_(diagnostics), out_(out), err_(err) {}

    bool Run();

private:
    SourcePlace ScriptPlace() const { return SourcePlace{options_.scriptPath, 0, 0}; }
    // A file's name as the script spells it: UTF-8 with "/".
    std::string ScriptPath(const std::string& systemName) {
        return ForwardSlashes(SystemNameToUtf8(system_.NameCodePage(), systemName));
    }
    // The setup folder: -o, else [build] output, else "Setup" beside the
    // script. The single file is that path with ".exe" unless it ends so.
    std::string OutputFolder() const;
    void SelectFiles();
    // Files that differ only in case but go to one place, and shortcuts to
    // files under %Install% that no component installs.
    void CheckInstalledNames();
    // The files below a component's source and its links that lead out of
    // it; with --follow-links a linked folder's files join the list below the
    // link's name. False (with the error at `place`) when the folder cannot be read.
    bool ListSource(const ComponentSource& source, const SourcePlace& place, std::vector<ToolFile>& files,
                    std::vector<SourceLink>& linksOut);
    // A link out of a source: an error, or a warning with --follow-links.
    void ReportLink(const SourceLink& link, const ComponentSource& source, const SourcePlace& place) {
        const std::string message = LinkOutMessage(link, source.source.text, options_.followLinks);
        if (options_.followLinks) {
            diagnostics_.Warning(place, message);
        } else {
            diagnostics_.Error(place, message);
        }
    }
    void CheckLogo();
    std::string FindProgram(const std::string& fromScript, const char* name);
    // The program a single file starts with must be a plain one: neither
    // signed (the signature of the whole file comes last) nor a single file
    // itself; and the single file must not replace a program it is made of.
    void CheckSingleFileParts();
    std::int64_t DateValue(std::int64_t modified);
    bool WritePacks(const std::string& folder);
    // The packs, then Settings with their integrity record, the logo and the
    // programs (for a single file UnInstall.exe only, signed as in a folder).
    bool WriteFolder(const std::string& folder);
    // The signing command on one file, named `name` in the messages.
    bool Sign(const std::string& path, const std::string& name);
    // The single file made in `temporary` of the items written below it;
    // its path in `made`.
    bool WriteSingleFileIn(const std::string& temporary, std::string& made);
    // What was made at `made` takes the output's place; an earlier output
    // steps aside first and goes once the new one is there.
    bool PlaceOutput(const std::string& made);
    bool Fail(const std::string& message) {
        diagnostics_.Error(ScriptPlace(), message);
        return false;
    }

    BuildPlan& plan_;
    const BuildOptions& options_;
    BuilderSystem& system_;
    Diagnostics& diagnostics_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<Entry> entries_;     // every component's entries in pack order
    std::vector<std::size_t> entryCounts_;
    std::string setupExe_;
    std::string uninstallExe_;
    std::uint64_t totalBytes_ = 0;
    std::string output_;             // the setup folder, or the single file
    // Both forms of the output are the build's own, never packed: an
    // earlier build may have written the other one.
    std::string ownFolder_;
    std::string ownSingleFile_;
    bool singleFile_ = false;
    bool allListed_ = true;          // every component's source could be read
};

std::int64_t FolderBuilder::DateValue(std::int64_t modified) {
    // SOURCE_DATE_EPOCH is the latest date a reproducible build may show.
    if (options_.sourceDateEpoch && modified > *options_.sourceDateEpoch) modified = *options_.sourceDateEpoch;
    // The cap above applies to the file's time before the zone is added. With a cap of 1000 and an
    // offset of 3600, a file from 5000 gets 1000 + 3600 = 4600.
    if (plan_.timeZone.local) return system_.LocalDateValue(modified);
    return modified + plan_.timeZone.offsetSeconds;
}

// The index of the link out of the source that a file (a path with "/")
// comes through, or the number of links when it comes through none.
std::size_t LinkThrough(const std::vector<SourceLink>& linksOut, const std::string& path) {
    for (std::size_t i = 0; i < linksOut.size(); ++i) {
        const std::string& name = linksOut[i].name;
        if (path == name || (linksOut[i].folder && path.compare(0, name.size() + 1, name + "/") == 0)) return i;
    }
    return linksOut.size();
}

bool FolderBuilder::ListSource(const ComponentSource& source, const SourcePlace& place, std::vector<ToolFile>& files,
                               std::vector<SourceLink>& linksOut) {
    std::string error;
    if (!system_.ListTree(source.folder, files, error) ||
        !FindSourceLinks(source.folder, system_.NameCodePage(), linksOut, error)) {
        diagnostics_.Error(place, error);
        return false;
    }
    // Links within the folder are taken as the tree walk takes them.
    linksOut.erase(std::remove_if(linksOut.begin(), linksOut.end(), [](const SourceLink& l) { return !l.outside; }),
                   linksOut.end());
    if (!options_.followLinks) return true;
    bool added = false;
    for (const SourceLink& link : linksOut) {
        if (!link.folder) continue;
        std::vector<ToolFile> linked;
        if (!system_.ListTree(link.path, linked, error)) {
            diagnostics_.Error(place, error);
            return false;
        }
        std::string prefix;
        if (!Utf8ToSystemName(system_.NameCodePage(), link.name, prefix)) prefix = link.name;
        std::replace(prefix.begin(), prefix.end(), '/', '\\');
        for (ToolFile& f : linked) {
            f.name = prefix + "\\" + f.name;
            files.push_back(std::move(f));
            added = true;
        }
    }
    if (added) std::sort(files.begin(), files.end(), [](const ToolFile& a, const ToolFile& b) { return a.name < b.name; });
    return true;
}

std::string FolderBuilder::OutputFolder() const {
    std::string output = options_.outputFolder;
    if (output.empty()) output = plan_.outputFolder;
    if (output.empty()) output = JoinPath(FolderOf(options_.scriptPath), "Setup");
    while (output.size() > 1 && (output.back() == '/' || output.back() == '\\')) output.pop_back();
    return output;
}

void FolderBuilder::SelectFiles() {
    const bool ignoreCase = system_.NameCodePage() != 0;
    for (std::size_t c = 0; c < plan_.components.size(); ++c) {
        const ComponentSource& source = plan_.components[c];
        ComponentEntry& component = plan_.settings.components[c];
        const SourcePlace& place = source.source.place.line > 0 ? source.source.place : source.place;
        std::vector<ToolFile> files;
        std::vector<SourceLink> linksOut;
        entryCounts_.push_back(0);
        if (source.folder.empty() || !ListSource(source, place, files, linksOut)) {
            allListed_ = false;
            continue;
        }
        // The script and the setup folder may lie in the source: they are
        // never packed, or a second build would pack the first one's output.
        const std::vector<OwnName> own =
            OwnNamesWithin(system_, source.folder, plan_.scriptFiles, ownFolder_, ownSingleFile_);
        const auto ownOf = [&](const ToolFile& f) { return OwnNameOf(own, ForwardSlashes(f.name), ignoreCase); };
        const auto ownText = [&](const OwnName& o) {
            return "\"" + SystemNameToUtf8(system_.NameCodePage(), o.name) + "\"";
        };
        std::vector<const ToolFile*> chosen;
        std::vector<const SourcePlace*> chosenPlaces;
        if (source.listed) {
            // Only the files listed are read, so only their links count,
            // each named once, at the first file that comes through it.
            std::vector<bool> reported(linksOut.size());
            std::map<std::string, const ToolFile*> byPath;
            for (const ToolFile& f : files) byPath[ScriptPath(f.name)] = &f;
            for (const PlacedText& name : source.files) {
                const std::size_t link = LinkThrough(linksOut, name.text);
                if (link < linksOut.size()) {
                    if (!reported[link]) ReportLink(linksOut[link], source, name.place);
                    reported[link] = true;
                    if (!options_.followLinks) continue;
                }
                const auto found = byPath.find(name.text);
                const OwnName* o = found != byPath.end() ? ownOf(*found->second) : nullptr;
                if (found == byPath.end()) {
                    diagnostics_.Error(name.place, "\"" + name.text + "\" is not in " + source.source.text);
                } else if (o != nullptr && o->kind != OwnKind::Script) {
                    // A script listed by name is packed as asked; a setup folder is rewritten by the build.
                    diagnostics_.Error(name.place, o->kind == OwnKind::SingleFile
                                                       ? "\"" + name.text + "\" is " + OwnNameMeaning(o->kind, singleFile_) + "; do not list it"
                                                       : "\"" + name.text + "\" lies in " + OwnNameMeaning(o->kind, singleFile_) + ", " +
                                                             ownText(*o) + "; list no file of it");
                } else {
                    chosen.push_back(found->second);
                    chosenPlaces.push_back(&name.place);
                }
            }
        } else {
            // The patterns take from the whole folder: every link out of it counts.
            for (const SourceLink& link : linksOut) ReportLink(link, source, place);
            std::vector<std::size_t> includeHits(source.include.size()), excludeHits(source.exclude.size());
            std::vector<bool> noted(own.size());
            for (const ToolFile& f : files) {
                const std::string path = ScriptPath(f.name);
                bool in = false;
                for (std::size_t i = 0; i < source.include.size(); ++i) {
                    if (MatchesPattern(source.include[i].text, path)) {
                        ++includeHits[i];
                        in = true;
                    }
                }
                if (!in) continue;
                bool out = false;
                for (std::size_t i = 0; i < source.exclude.size(); ++i) {
                    if (MatchesPattern(source.exclude[i].text, path)) {
                        ++excludeHits[i];
                        out = true;
                    }
                }
                if (out) continue;
                // The patterns counted it as they see the folder; it is left
                // out all the same, named once in a note.
                if (const OwnName* o = ownOf(f)) {
                    const std::size_t i = static_cast<std::size_t>(o - own.data());
                    if (!noted[i])
                        diagnostics_.Note(place, ownText(*o) + " in " + source.source.text + " is " +
                                                     OwnNameMeaning(o->kind, singleFile_) + "; it is left out");
                    noted[i] = true;
                    continue;
                }
                chosen.push_back(&f);
            }
            chosenPlaces.assign(chosen.size(), &place);
            for (std::size_t i = 0; i < source.include.size(); ++i) {
                if (includeHits[i] == 0)
                    diagnostics_.Error(source.include[i].place,
                                       "\"" + source.include[i].text + "\" matches no file in " + source.source.text);
            }
            for (std::size_t i = 0; i < source.exclude.size(); ++i) {
                if (excludeHits[i] == 0 && !ExcludesOutput(source.exclude[i].text, own, system_.NameCodePage()))
                    diagnostics_.Warning(source.exclude[i].place, "\"" + source.exclude[i].text +
                                                                      "\" leaves out no file of " + source.source.text);
            }
        }
        std::uint64_t size = 0;
        for (std::size_t n = 0; n < chosen.size(); ++n) {
            const ToolFile* f = chosen[n];
            Entry e;
            e.component = c;
            e.path = f->path;
            e.size = f->size;
            e.place = chosenPlaces[n];
            const std::string utf8 = SystemNameToUtf8(system_.NameCodePage(), f->name);
            e.info.name = f->name;
            if (system_.NameCodePage() != plan_.nameCodePage) {
                std::size_t bad = 0;
                std::string character;
                if (!EncodeToCodePage(plan_.nameCodePage, utf8, e.info.name, bad, character)) {
                    diagnostics_.Error(place, "\"" + ForwardSlashes(utf8) + "\": " + character +
                                                  " has no place in code page " + std::to_string(plan_.nameCodePage) +
                                                  ", which the installer's file names are in");
                    continue;
                }
            }
            e.info.date = DateValue(f->modified);
            const auto attributes = source.attributes.find(ForwardSlashes(utf8));
            e.info.attributes = attributes != source.attributes.end() ? attributes->second : f->attributes;
            const std::string problem = PackEntryProblem(e.info, e.size);
            if (!problem.empty()) {
                diagnostics_.Error(place, problem);
                continue;
            }
            size += e.size;
            entries_.push_back(std::move(e));
            ++entryCounts_.back();
        }
        totalBytes_ += size;
        if (!source.sizeGiven) {
            if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                diagnostics_.Error(place, "the files of component " + std::to_string(c + 1) +
                                              " take more than 2 GiB, which its size cannot show; give its size");
            } else {
                component.size = static_cast<std::int32_t>(size);
            }
        }
    }
}

void FolderBuilder::CheckInstalledNames() {
    const int codePage = plan_.nameCodePage;
    const auto shown = [&](const std::string& bytes) { return ForwardSlashes(DecodeFromCodePage(codePage, bytes)); };
    std::map<std::string, const Entry*> installed;   // the first entry for each place, by its folded path
    std::set<std::string> folders;                   // the folders they go into, folded, without a last backslash
    for (const Entry& e : entries_) {
        const std::string path = plan_.settings.components[e.component].destination + e.info.name;
        const std::string folded = FoldedFileName(codePage, path);
        for (std::size_t at = folded.find('\\'); at != std::string::npos; at = folded.find('\\', at + 1))
            folders.insert(folded.substr(0, at));
        const auto [first, added] = installed.emplace(folded, &e);
        if (added) continue;
        const Entry& other = *first->second;
        const std::string otherPath = plan_.settings.components[other.component].destination + other.info.name;
        // The same spelling twice is one file replacing another, as two
        // components may mean it to; another case is a name Windows mixes up.
        if (otherPath == path) continue;
        const std::string of = other.component == e.component ? "" : " of component " + std::to_string(other.component + 1);
        diagnostics_.Error(*e.place, "\"" + shown(e.info.name) + "\" and \"" + shown(other.info.name) + "\"" + of +
                                         " go to one file, " + DecodeFromCodePage(codePage, otherPath) +
                                         ": on Windows names that differ only in case are the same, so one would "
                                         "overwrite the other; rename or leave out one of them");
    }
    // A source that could not be read is reported already; its files are unknown.
    if (!allListed_) return;
    for (const ShortcutTarget& shortcut : plan_.shortcutTargets) {
        if (!StartsWithIgnoringCase(shortcut.target, "%Install%\\")) continue;
        std::string folded = FoldedFileName(codePage, shortcut.target);
        while (folded.back() == '\\') folded.pop_back();
        if (installed.count(folded) != 0 || folders.count(folded) != 0) continue;
        diagnostics_.Warning(shortcut.place, "target in " + shortcut.where + ": " +
                                                 DecodeFromCodePage(codePage, shortcut.target) +
                                                 " is no file this setup installs, so the shortcut would lead nowhere");
    }
}

void FolderBuilder::CheckLogo() {
    if (plan_.logoPath.empty()) return;
    std::vector<unsigned char> bytes;
    std::string error;
    if (!system_.ReadWhole(plan_.logoPath, bytes, error)) {
        diagnostics_.Error(plan_.logoPlace, "cannot read the logo: " + error);
        return;
    }
    // 26 bytes are needed because the height is a 4-byte field at offset 22 of a BMP file. A
    // picture of another kind is only a warning.
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') {
        diagnostics_.Warning(plan_.logoPlace, "the logo is not a BMP picture; the installer shows no banner then");
        return;
    }
    const auto width = static_cast<std::int32_t>(LoadLe32(bytes.data() + 18));
    auto height = static_cast<std::int32_t>(LoadLe32(bytes.data() + 22));
    // BMP marks rows stored from the top down with a negative height, so -60 is a picture 60 rows
    // high.
    if (height < 0) height = -height;
    if (width != LogoWidth || height != LogoHeight) {
        diagnostics_.Warning(plan_.logoPlace, "the logo is " + std::to_string(width) + " x " + std::to_string(height) +
                                                  " pixels; the banner shows 590 x 60");
    }
}

std::string FolderBuilder::FindProgram(const std::string& fromScript, const char* name) {
    // A program named in the plan is not searched for elsewhere. If it is missing, its path is
    // still returned, but Run stops on the recorded error before using it.
    if (!fromScript.empty()) {
        if (!system_.Exists(fromScript)) diagnostics_.Error(ScriptPlace(), std::string(name) + " not found: " + fromScript);
        return fromScript;
    }
    for (const std::string& folder : {system_.OwnFolder(), std::string(SUITE_WIN32_BIN)}) {
        if (folder.empty()) continue;
        const std::string path = JoinPath(folder, name);
        if (system_.Exists(path)) return path;
    }
    diagnostics_.Error(ScriptPlace(), std::string(name) + " not found beside setupbuild; name it with --" +
                                          (std::string(name) == "Setup.exe" ? "setup-exe" : "uninstall-exe") +
                                          " or in [build]");
    return "";
}

void FolderBuilder::CheckSingleFileParts() {
    if (!singleFile_) return;
    if (system_.IsFolder(output_)) {
        diagnostics_.Error(ScriptPlace(), "the single file " + output_ + " would replace a folder of that name; "
                                          "write it elsewhere with -o or [build] output");
    }
    const bool ignoreCase = system_.NameCodePage() != 0;
    const std::string output = FullPathOf(system_, output_);
    for (const auto& [program, name] : {std::pair<std::string, const char*>{setupExe_, "Setup.exe"},
                                        std::pair<std::string, const char*>{uninstallExe_, "UnInstall.exe"}}) {
        const std::string full = program.empty() ? "" : system_.AbsolutePath(program);
        if (output.empty() || full.empty() || !(ignoreCase ? EqualIgnoringCase(full, output) : full == output)) continue;
        diagnostics_.Error(ScriptPlace(), "the single file " + output_ + " would replace the " + name +
                                              " it is made of; write it elsewhere with -o or [build] output");
    }
    if (setupExe_.empty()) return;
    PortFileBytes program(system_.Files().OpenForReading(setupExe_));
    // One that cannot be read is reported when the build copies it.
    if (!program.IsOpen()) return;
    std::uint64_t contentEnd = 0;
    if (ReadSingleFileDirectory(program).present) {
        diagnostics_.Error(ScriptPlace(), setupExe_ + " is a single-file setup itself; name the Setup program "
                                                      "with --setup-exe or [build] setup_exe");
    } else if (!SignedContentEnd(program, contentEnd) || contentEnd < program.Size()) {
        diagnostics_.Error(ScriptPlace(), setupExe_ + " is signed: a single file starts with the unsigned Setup "
                                                      "program, and [build] sign signs the whole file last");
    }
}

bool FolderBuilder::WritePacks(const std::string& folder) {
    unsigned jobs = options_.jobs != 0 ? options_.jobs : system_.Cores();
    if (jobs == 0) jobs = 1;
    // No more threads than files: 8 cores and 3 files give 3. With no files one thread starts,
    // finds nothing to take and ends.
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(std::max<std::size_t>(entries_.size(), 1)));
    // Packed entries wait for the writer, in entry order, within a budget of
    // bytes: memory holds that much, whatever the number of files, and a
    // large file that takes long does not hold the other threads up.
    constexpr std::size_t AheadBytes = 64u << 20;
    constexpr std::size_t AheadEntries = 4096;

    struct Packed {
        bool ok = false;
        std::vector<unsigned char> bytes;
        PackEntryResult result;
        std::string error;
    };
    // The mutex guards next, written, waitingBytes, stop and ready; entries_ and the plan are only
    // read while the workers run.
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t written = 0;
    std::size_t waitingBytes = 0;
    bool stop = false;
    std::map<std::size_t, Packed> ready;

    auto work = [&] {
        std::vector<unsigned char> data;
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // A worker takes an entry while there is room in both budgets. `next == written`
                // lets it go on when nothing taken is still to be written, so the writer, which
                // waits for exactly that entry, cannot be left without anyone packing it.
                changed.wait(lock, [&] {
                    return stop || next >= entries_.size() || next == written ||
                           (waitingBytes < AheadBytes && next < written + AheadEntries);
                });
                if (stop || next >= entries_.size()) return;
                i = next++;
            }
            // Reading and packing run outside the lock, so ReadWhole must bear calls from several
            // threads at once.
            const Entry& e = entries_[i];
            Packed p;
            p.ok = system_.ReadWhole(e.path, data, p.error);
            // Component sizes and totals come from the listing, so a file that had 1000 bytes then
            // and reads as 1200 now stops the build.
            if (p.ok && data.size() != e.size) {
                p.error = e.path + " changed while it was packed";
                p.ok = false;
            }
            if (p.ok) {
                const ComponentSource& source = plan_.components[e.component];
                PackWriteOptions packing = source.options;
                if (options_.level) packing.level = *options_.level;
                if (options_.store) packing.storeOnly = true;
                p.ok = BuildPackEntry(e.info, data.data(), data.size(), packing, p.bytes, p.result, p.error);
            }
            std::lock_guard<std::mutex> lock(mutex);
            // The size is taken before p is moved from. A failed entry is handed over too, with
            // its error, because the writer waits for that index.
            waitingBytes += p.bytes.size();
            ready[i] = std::move(p);
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);

    BuildProgress progress(options_.verbosity, system_.ProgressWanted(), err_, entries_.size(), totalBytes_);
    bool ok = true;
    std::size_t index = 0;
    for (std::size_t c = 0; c < plan_.components.size() && ok; ++c) {
        const std::string path = JoinPath(folder, std::to_string(c + 1));
        // Each component gets a pack file, and one without entries holds the start bytes alone.
        std::vector<unsigned char> pack = PackStartBytes();
        std::unique_ptr<PortFile> file = system_.Files().CreateForWriting(path);
        if (!file || file->Write(pack.data(), pack.size()) != pack.size()) {
            ok = Fail("cannot write " + path);
            break;
        }
        std::uint64_t in = 0, packed = 0;
        // `index` runs on across components while n counts within one, so each pack starts where
        // the last one ended: counts of 3 and 2 give the second pack entries 3 and 4.
        for (std::size_t n = 0; n < entryCounts_[c]; ++n, ++index) {
            Packed p;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Waits for this index even if later ones are ready, which keeps the pack order
                // the same whatever the number of threads. Taking the entry out frees budget,
                // hence the notify.
                changed.wait(lock, [&] { return ready.count(index) != 0; });
                p = std::move(ready[index]);
                ready.erase(index);
                waitingBytes -= p.bytes.size();
                ++written;
                changed.notify_all();
            }
            if (!p.ok) {
                progress.ClearBar();
                ok = Fail(p.error);
                break;
            }
            if (file->Write(p.bytes.data(), p.bytes.size()) != p.bytes.size()) {
                progress.ClearBar();
                ok = Fail("cannot write " + path);
                break;
            }
            in += entries_[index].size;
            packed += p.result.packedSize;
            progress.EntryDone(entries_[index], p.result);
        }
        if (ok) progress.PackDone(c + 1, entryCounts_[c], in, packed);
    }
    {
        // After a failure workers may be waiting for room that will not come; `stop` wakes and
        // ends them. They must be joined before this function's locals go, which they use by
        // reference.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& t : workers) t.join();
    progress.ClearBar();
    return ok;
}

bool FolderBuilder::WriteFolder(const std::string& folder) {
    std::string error;
    if (!system_.MakeFolder(folder, error)) return Fail(error);
    if (!WritePacks(folder)) return false;
    // Settings last, with the integrity record of the packs as written, which
    // Setup checks before its first file (earlier installers never read it).
    SetupSettings withRecord = plan_.settings;
    withRecord.hasPackIntegrity = true;
    for (std::size_t i = 0; i < withRecord.components.size(); ++i) {
        const std::string pack = JoinPath(folder, std::to_string(i + 1));
        std::vector<unsigned char> bytes;
        if (!system_.Exists(pack)) continue;
        if (!system_.ReadWhole(pack, bytes, error)) return Fail(error);
        withRecord.packIntegrity.push_back(PackIntegrity{static_cast<std::int32_t>(i + 1), bytes.size(),
                                                         Crc32(bytes.data(), bytes.size())});
    }
    std::vector<unsigned char> recorded;
    if (!WriteSettings(withRecord, recorded, error)) return Fail(error);
    if (!system_.WriteWhole(JoinPath(folder, "Settings"), recorded, error)) return Fail(error);
    if (!plan_.logoPath.empty()) {
        std::vector<unsigned char> logo;
        if (!system_.ReadWhole(plan_.logoPath, logo, error) || !system_.WriteWhole(JoinPath(folder, "Logo.bmp"), logo, error))
            return Fail(error);
    }
    for (const auto& [from, name] : {std::pair<std::string, const char*>{setupExe_, "Setup.exe"},
                                     std::pair<std::string, const char*>{uninstallExe_, "UnInstall.exe"}}) {
        // A single file starts with the Setup program itself, unsigned.
        if (singleFile_ && from == setupExe_) continue;
        std::vector<unsigned char> program;
        const std::string to = JoinPath(folder, name);
        if (!system_.ReadWhole(from, program, error) || !system_.WriteWhole(to, program, error)) return Fail(error);
        if (!Sign(to, name)) return false;
    }
    return true;
}

bool FolderBuilder::Sign(const std::string& path, const std::string& name) {
    const std::string sign = options_.signCommand ? *options_.signCommand : plan_.signCommand;
    if (sign.empty()) return true;
    if (options_.verbosity != Verbosity::Quiet) err_ << "signing " << name << "\n";
    const int code = system_.RunCommand(ReplaceAll(sign, SignedFileMark, path));
    if (code != 0) return Fail("the signing command failed with exit code " + std::to_string(code) + " on " + name);
    return true;
}

bool FolderBuilder::WriteSingleFileIn(const std::string& temporary, std::string& made) {
    std::string error;
    if (!system_.MakeFolder(temporary, error)) return Fail(error);
    const std::string items = JoinPath(temporary, "items");
    if (!WriteFolder(items)) return false;
    // Settings, the packs in their order, the logo, the uninstaller.
    std::vector<SingleFilePart> parts{{SettingsFileName, JoinPath(items, SettingsFileName)}};
    for (std::size_t i = 0; i < plan_.components.size(); ++i)
        parts.push_back({std::to_string(i + 1), JoinPath(items, std::to_string(i + 1))});
    if (!plan_.logoPath.empty()) parts.push_back({"Logo.bmp", JoinPath(items, "Logo.bmp")});
    parts.push_back({"UnInstall.exe", JoinPath(items, "UnInstall.exe")});
    const std::string name = output_.substr(FolderOf(output_).size());
    made = JoinPath(temporary, name);
    std::vector<SingleFileItem> placed;
    if (!WriteSingleFile(system_.Files(), setupExe_, parts, made, placed, error)) return Fail(error);
    const std::string sign = options_.signCommand ? *options_.signCommand : plan_.signCommand;
    if (sign.empty()) return true;
    if (!Sign(made, name)) return false;
    // The signature must have been added after the content, leaving every item where it was.
    if (!SingleFileHolds(system_.Files(), made, placed, error))
        return Fail("the signing command damaged the single file: " + error);
    return true;
}

bool FolderBuilder::PlaceOutput(const std::string& made) {
    const std::string previous = output_ + ".previous";
    std::string error;
    system_.RemoveTree(previous);
    if (system_.Exists(output_) && !system_.Rename(output_, previous, error)) return Fail(error);
    if (!system_.Rename(made, output_, error)) {
        std::string ignored;
        system_.Rename(previous, output_, ignored);
        return Fail(error);
    }
    system_.RemoveTree(previous);
    return true;
}

bool FolderBuilder::Run() {
    singleFile_ = options_.singleFile ? *options_.singleFile : plan_.singleFile;
    ownFolder_ = OutputFolder();
    ownSingleFile_ = EndsWithIgnoringCase(ownFolder_, ".exe") ? ownFolder_ : ownFolder_ + ".exe";
    output_ = singleFile_ ? ownSingleFile_ : ownFolder_;
    if (ownFolder_ == ownSingleFile_) (singleFile_ ? ownFolder_ : ownSingleFile_).clear();
    diagnostics_.ShowNotes(options_.verbosity == Verbosity::Verbose);
    SelectFiles();
    CheckInstalledNames();
    CheckLogo();
    setupExe_ = FindProgram(plan_.setupExe, "Setup.exe");
    uninstallExe_ = FindProgram(plan_.uninstallExe, "UnInstall.exe");
    CheckSingleFileParts();
    std::vector<unsigned char> settings;
    std::string error;
    if (!WriteSettings(plan_.settings, settings, error)) diagnostics_.Error(ScriptPlace(), error);
    diagnostics_.PrintNew(err_, options_.warningsAreErrors);
    if (diagnostics_.Failed(options_.warningsAreErrors)) return false;
    if (options_.checkOnly) {
        if (options_.verbosity != Verbosity::Quiet)
            out_ << options_.scriptPath << ": " << Counted(plan_.settings.components.size(), "component") << ", "
                 << Counted(entries_.size(), "file") << ", " << Counted(diagnostics_.WarningCount(), "warning") << "\n";
        return true;
    }

    // Everything is made in a temporary folder beside the output; the old
    // output steps aside only once the new one is complete.
    const std::string temporary = output_ + ".partial";
    system_.RemoveTree(temporary);
    const auto start = std::chrono::steady_clock::now();
    std::string made = temporary;
    const bool written = singleFile_ ? WriteSingleFileIn(temporary, made) : WriteFolder(temporary);
    if (!written || !PlaceOutput(made)) {
        system_.RemoveTree(temporary);
        diagnostics_.PrintNew(err_, options_.warningsAreErrors);
        return false;
    }
    system_.RemoveTree(temporary);
    if (options_.verbosity != Verbosity::Quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char time[32];
        std::snprintf(time, sizeof time, "%.1f s", seconds);
        out_ << output_ << ": " << Counted(plan_.settings.components.size(), "component") << ", "
             << Counted(entries_.size(), "file") << ", " << Megabytes(totalBytes_) << ", built in " << time << "\n";
    }
    return true;
}

}  // namespace

bool BuildSetupFolder(BuildPlan& plan, const BuildOptions& options, BuilderSystem& system, Diagnostics& diagnostics,
                      std::ostream& out, std::ostream& err) {
    FolderBuilder builder(plan, options, system, diagnostics, out, err);
    return builder.Run();
}

}  // namespace suite
