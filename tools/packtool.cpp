/*
 * Runs the packtool commands: RunPackTool picks the command, works out where the pack lies and
 * returns the exit code. Create goes from a directory listing through checks to PackWriter, while
 * List, Verify and Extract read through a PackSource, which hides whether the pack is a file of
 * its own or an item inside a single-file setup. Verify and Extract walk the pack twice, first to
 * count entries for the progress line and then to do the work. Results go to out; messages and
 * progress go to err.
 */
#include "tools/packtool.h"

#include <chrono>
#include <cstdio>
#include <ostream>

#include "common/date_value.h"
#include "container/entry_name.h"
#include "container/hex_value.h"
#include "container/pack_format.h"
#include "container/pack_reader.h"
#include "tools/jc_encoder.h"
#include "tools/pack_check.h"
#include "tools/pack_writer.h"
#include "tools/single_file_items.h"

namespace suite {
namespace {

constexpr const char* Usage =
    "usage: packtool COMMAND ...\n"
    "\n"
    "Pack containers hold the files of one installer component: each entry is a\n"
    "name, date, attributes and size, and the file's bytes, stored or JC-compressed,\n"
    "with a CRC-32.\n"
    "\n"
    "  packtool create [--store] [--level N] PACK DIR\n"
    "      Packs every file below DIR into the new file PACK. Entry names are\n"
    "      relative to DIR with backslashes, dates are last-write times on the\n"
    "      local clock. Each file is JC-compressed unless that would not make it\n"
    "      smaller; --store keeps every file as it is. --level 1 (fast) to 9\n"
    "      (smallest, the default) sets the compression effort. Files the\n"
    "      installer could not take are refused before anything is written: 4 GiB\n"
    "      or more, a date outside 1901-2038, or a name that could leave its folder.\n"
    "  packtool list [--pack N] PACK\n"
    "      Shows each entry's date, attributes, size, packed size, storage\n"
    "      (stored, JC or empty) and name.\n"
    "  packtool verify [--pack N] PACK\n"
    "      Reads and decodes every entry as the installer does and checks its CRC,\n"
    "      its JC stream and its name.\n"
    "  packtool extract [--pack N] PACK DIR\n"
    "      Writes every entry below DIR (created as needed) with its date and\n"
    "      attributes. Entries whose names could leave DIR are refused.\n"
    "  With --pack N, PACK is a single-file setup (setupbuild build --single-file)\n"
    "  and the command reads its pack N, the pack of component N, where it lies\n"
    "  inside that file; without it, PACK is a pack file such as a setup folder's\n"
    "  \"1\".\n"
    "  packtool --help\n"
    "      Shows this text.\n"
    "\n"
    "A damaged pack makes verify, list and extract name the entry and the error\n"
    "(\"CRC-Checksum error\", \"Corrupted file\", ...) and exit with code 1.\n"
    "Exit codes: 0 success, 1 a damaged pack or a failed operation, 2 a wrong\n"
    "command line.\n";

constexpr const char* DateMask = "%yyyy-%mm-%dd %hh:%ii:%ss";

// A line redrawn in place on a terminal, once a run has taken a second.
class Progress {
public:
    Progress(PackToolSystem& system, std::ostream& err) : err_(err), wanted_(system.ProgressWanted()) {}
    // Wipes the line on every way out of a command. Code that prints a message still calls Clear
    // first, since the destructor would run only after the message.
    ~Progress() { Clear(); }

    void Show(const std::string& verb, std::size_t done, std::size_t total, const std::string& name) {
        if (!wanted_) return;
        const auto now = std::chrono::steady_clock::now();
        // The first second stays silent, so short runs show nothing; after that the line is
        // redrawn at most five times a second, which keeps terminal output from slowing the work.
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        std::string line = verb + " " + std::to_string(done + 1) + "/" + std::to_string(total) + "  " + name;
        if (line.size() > 78) line = line.substr(0, 75) + "...";
        // The carriage return goes back to the line's start, and blanks cover what a longer line
        // left behind: after 60 characters, a line of 45 is followed by 15 blanks. Names are cut
        // to fit 78 columns because a wrapped line could not be redrawn in place.
        err_ << "\r" << line << std::string(width_ > line.size() ? width_ - line.size() : 0, ' ') << std::flush;
        width_ = line.size();
    }

    void Clear() {
        // Zero width means nothing is on the screen, so output that never showed progress gets no
        // stray control characters.
        if (width_ == 0) return;
        err_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
        width_ = 0;
    }

private:
    std::ostream& err_;
    bool wanted_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_;
    std::size_t width_ = 0;
};

std::string PackErrorWords(PackError error) {
    const char* text = PackErrorText(error);
    return text != nullptr ? text : "no error";
}

// An empty whole counts as 100.0%, which avoids a division by zero for packs without bytes; 250 of
// 1000 gives 25.0%.
std::string Percent(std::uint64_t part, std::uint64_t whole) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", whole == 0 ? 100.0 : 100.0 * static_cast<double>(part) / whole);
    return buffer;
}

// Works in stages: options, listing, a check of every file, then writing. The first three leave
// the disk untouched, so a pack already at that path survives a mistyped option or a refused name.
int Create(const std::vector<std::string>& args, PackToolSystem& system, std::ostream& out, std::ostream& err) {
    PackWriteOptions options;
    std::vector<std::string> plain;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--store") {
            options.storeOnly = true;
        } else if (args[i] == "--level" && i + 1 < args.size()) {
            const std::string& v = args[++i];
            // Exactly one digit is accepted, which is why the level can be taken from the first
            // character alone; "10" and "0" are refused.
            if (v.size() != 1 || v[0] < '1' || v[0] > '9') {
                err << "packtool: --level takes 1 to 9\n";
                return 2;
            }
            options.level = v[0] - '0';
        } else if (args[i].size() > 1 && args[i][0] == '-' && args[i] != "--") {
            // A --level without a value also ends up here, because the branch above needs a
            // following argument. A lone "-" and "--" count as plain arguments.
            err << "packtool: unknown option " << args[i] << "\n";
            return 2;
        } else {
            plain.push_back(args[i]);
        }
    }
    if (plain.size() != 2) {
        err << "usage: packtool create [--store] [--level N] PACK DIR\n";
        return 2;
    }
    const std::string& packPath = plain[0];
    const std::string& root = plain[1];

    std::vector<ToolFile> files;
    std::string error;
    if (!system.ListTree(root, files, error)) {
        err << "packtool: " << error << "\n";
        return 1;
    }
    // Everything the format cannot hold is refused before the pack exists.
    bool refused = false;
    // The loop goes on after a refusal, so one run names every file that has to be dealt with.
    for (const ToolFile& f : files) {
        PackEntryInfo info{f.name, f.date, f.attributes};
        const std::string problem = PackEntryProblem(info, f.size);
        if (!problem.empty()) {
            err << "packtool: " << problem << "\n";
            refused = true;
        }
    }
    if (refused) {
        err << "packtool: nothing written\n";
        return 1;
    }

    PackWriter writer(system.Files());
    if (!writer.Create(packPath, error)) {
        err << "packtool: " << error << "\n";
        return 1;
    }
    Progress progress(system, err);
    std::uint64_t inBytes = 0;
    std::uint64_t outBytes = 0;
    std::size_t compressed = 0;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ToolFile& f = files[i];
        progress.Show("packing", i, files.size(), f.name);
        bool ok = system.ReadWhole(f.path, bytes, error);
        // The listed size is what was checked above and what the summary adds up. A different
        // length now means the file was written to in between, and the run is given up rather than
        // packing a mix of old and new content.
        if (ok && bytes.size() != f.size) {
            error = f.path + " changed while it was packed";
            ok = false;
        }
        PackEntryResult result;
        if (ok) {
            PackEntryInfo info{f.name, f.date, f.attributes};
            ok = writer.Add(info, bytes.data(), bytes.size(), options, result, error);
        }
        if (!ok) {
            progress.Clear();
            // Closed before it is removed, because Windows normally refuses to delete a file that
            // is still open. Removing it keeps a half-written pack from being taken for a complete
            // one.
            writer.Close();
            system.RemoveFile(packPath);
            err << "packtool: " << error << "\npacktool: " << packPath << " not written\n";
            return 1;
        }
        inBytes += f.size;
        // Counts payloads only: the text fields and block headers are left out, so the pack file
        // itself is somewhat larger than this sum.
        outBytes += result.packedSize;
        if (result.storage == PackStorage::Jc) ++compressed;
    }
    writer.Close();
    progress.Clear();
    out << packPath << ": " << files.size() << " files (" << compressed << " compressed), " << inBytes << " -> "
        << outBytes << " bytes (" << Percent(outBytes, inBytes) << ")\n";
    return 0;
}

// A pack to read: a file of its own, or an item of a single-file setup.
struct PackSource {
    // Borrowed, not owned: either the system's own port or the SingleFileItemPort that RunPackTool
    // keeps alive during the command. In the second case path is just the pack's number, such as
    // "2".
    FilePort* files;
    std::string path;    // as `files` opens it
    std::string shown;   // as messages name it
};

// A pack that is not one may be a single-file setup that holds packs.
void SayWhyNotOpened(FilePort& files, const PackSource& pack, PackError error, std::ostream& err) {
    err << "packtool: " << pack.shown << ": " << PackErrorWords(error) << "\n";
    // The second look is worth taking only for a file that was read but is not a pack. Differing
    // ports mean that --pack was given, and then the advice below would be pointless.
    if (error != PackError::Corrupted || &files != pack.files) return;
    bool opened = false;
    if (ReadSingleFileAt(files, pack.path, opened).Usable())
        err << "packtool: " << pack.shown << " is a single-file setup: name one of its packs with --pack N\n";
}

bool OpenOrSay(PackReader& reader, FilePort& files, const PackSource& pack, std::ostream& err) {
    if (reader.OpenPack(pack.path)) return true;
    SayWhyNotOpened(files, pack, reader.LastPackError(), err);
    return false;
}

// Passes over the entries of an open pack without decoding them: each
// entry's fields and block header go to onEntry. The error that ended the
// walk (None at the end of the pack), with the entry's name in failedName.
template <typename OnEntry>
PackError WalkEntries(PackReader& reader, OnEntry onEntry, std::string& failedName) {
    PackEntry e;
    while (reader.NextEntry(e)) {
        // The block has to be passed before its header is handed on, and passing it also brings
        // the reader to the next entry. A failing entry is reported by name and does not reach
        // onEntry.
        if (!reader.PassPackBlock()) {
            failedName = e.name;
            return reader.LastPackError();
        }
        onEntry(e, reader.LastBlockHeader());
    }
    return PackError::None;
}

// A pack's entry count, for the progress line; an entry that cannot be
// passed over counts, and ends the count.
std::size_t CountEntries(FilePort& files, const std::string& pack) {
    // Uses a reader of its own, so the command's real walk starts afresh at the first entry. A
    // pack that cannot be opened gives 0 without a message, since the caller opens it again and
    // reports the error then.
    PackReader reader(files);
    if (!reader.OpenPack(pack)) return 0;
    std::size_t count = 0;
    std::string failedName;
    const PackError error = WalkEntries(reader, [&count](const PackEntry&, const PackBlockHeader&) { ++count; },
                                        failedName);
    // With five entries passed and the sixth damaged this gives 6, so the progress line reads 6/6
    // when the real walk reaches the damaged one.
    return error == PackError::None ? count : count + 1;
}

int List(const PackSource& pack, PackToolSystem& system, std::ostream& out, std::ostream& err) {
    PackReader reader(*pack.files);
    if (!OpenOrSay(reader, system.Files(), pack, err)) return 1;
    out << "date                 attributes       size     packed  storage  name\n";
    std::size_t entries = 0;
    std::uint64_t total = 0;
    std::uint64_t packedTotal = 0;
    std::string failedName;
    const PackError error = WalkEntries(
        reader,
        [&](const PackEntry& e, const PackBlockHeader& h) {
            // The storage kind is inferred from the two sizes: 0 packed is empty, 1000 of 1000 is
            // stored, 400 of 1000 is JC. This works because BuildPackEntry keeps a JC block only
            // when it is strictly smaller than the file.
            const char* storage = h.packedSize == 0               ? "empty"
                                  : h.packedSize == h.unpackedSize ? "stored"
                                                                   : "JC";
            char line[96];
            std::snprintf(line, sizeof line, "%s  %10s %10u %10u  %-7s  ",
                          FormatDate(DateMask, static_cast<std::int32_t>(e.date)).c_str(),
                          HexText(e.attributes).c_str(), static_cast<unsigned>(e.size),
                          static_cast<unsigned>(h.packedSize), storage);
            // The name is streamed apart from the buffer because it has no fixed length; inside
            // snprintf a long one would be cut off.
            out << line << e.name << "\n";
            ++entries;
            total += e.size;
            packedTotal += h.packedSize;
        },
        failedName);
    // Rows printed before the damage stay on the screen, but the totals are left out because they
    // would cover only part of the pack.
    if (error != PackError::None) {
        err << "packtool: " << failedName << ": " << PackErrorWords(error) << "\n";
        return 1;
    }
    out << entries << " entries, " << total << " -> " << packedTotal << " bytes (" << Percent(packedTotal, total)
        << ")\n";
    return 0;
}

int Verify(const PackSource& pack, PackToolSystem& system, std::ostream& out, std::ostream& err) {
    const std::size_t total = CountEntries(*pack.files, pack.path);
    Progress progress(system, err);
    PackError openError = PackError::None;
    const PackCheck check = CheckPack(*pack.files, pack.path, [&](std::size_t done, const std::string& name) {
        progress.Show("verifying", done, total, name);
    }, &openError);
    progress.Clear();
    // Has to come before the loop over problems: a pack that did not open carries one problem with
    // an empty entry name, which would print badly and without the hint about single-file setups.
    if (!check.opened) {
        SayWhyNotOpened(system.Files(), pack, openError, err);
        return 1;
    }
    for (const PackProblem& problem : check.problems) err << "packtool: " << problem.entry << ": " << problem.text << "\n";
    if (!check.problems.empty()) return 1;
    out << pack.shown << ": " << check.entries << " entries, " << check.bytes << " bytes, all intact\n";
    return 0;
}

int Extract(const PackSource& pack, const std::string& root, PackToolSystem& system, std::ostream& out,
            std::ostream& err) {
    const std::size_t total = CountEntries(*pack.files, pack.path);
    PackReader reader(*pack.files);
    if (!OpenOrSay(reader, system.Files(), pack, err)) return 1;
    Progress progress(system, err);
    std::size_t entries = 0;
    PackEntry e;
    while (reader.NextEntry(e)) {
        progress.Show("extracting", entries, total, e.name);
        // Tested before PrepareTarget, so no folder is made for a refused name. The command stops
        // at the first failure, and entries extracted earlier stay on the disk.
        if (!IsSafeEntryName(e.name)) {
            progress.Clear();
            err << "packtool: " << e.name << ": the name could leave " << root << ", not extracted\n";
            return 1;
        }
        std::string path;
        std::string error;
        if (!system.PrepareTarget(root, e.name, path, error)) {
            progress.Clear();
            err << "packtool: " << e.name << ": " << error << "\n";
            return 1;
        }
        if (!reader.ExtractPackEntry(path)) {
            progress.Clear();
            err << "packtool: " << e.name << ": " << PackErrorWords(reader.LastPackError()) << "\n";
            return 1;
        }
        // Set after the content is written, since writing would renew the time and a read-only
        // attribute could bar the writing itself.
        system.SetDateAndAttributes(path, static_cast<std::int32_t>(e.date), e.attributes);
        ++entries;
    }
    progress.Clear();
    out << pack.shown << ": " << entries << " entries extracted to " << root << "\n";
    return 0;
}

}  // namespace

// Without arguments the usage text is an error, on err with code 2; when asked for, it is the
// result, on out with code 0. Create parses its own arguments because its options differ from
// those of the reading commands.
int RunPackTool(const std::vector<std::string>& args, PackToolSystem& system, std::ostream& out,
                std::ostream& err) {
    if (args.empty()) {
        err << Usage;
        return 2;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << Usage;
        return 0;
    }
    if (command == "create") return Create(args, system, out, err);
    if (command != "list" && command != "verify" && command != "extract") {
        err << "packtool: unknown command line; see packtool --help\n";
        return 2;
    }
    // [--pack N] FILE [DIR]: without --pack FILE is the pack itself.
    std::string number;
    std::vector<std::string> plain;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A second --pack is not taken as an option but falls among the plain arguments: "list
        // --pack 2 --pack 3 FILE" leaves three of them where list takes one, and is refused.
        if (args[i] == "--pack" && i + 1 < args.size() && number.empty()) {
            number = args[++i];
            // Accepts 1 to 999 without leading zeros. The text itself serves as the lookup key
            // below, so "01" must not slip through as another spelling of "1".
            if (number.empty() || number.size() > 3 || number[0] == '0' ||
                number.find_first_not_of("0123456789") != std::string::npos) {
                err << "packtool: --pack takes a pack's number, 1 or more\n";
                return 2;
            }
        } else {
            plain.push_back(args[i]);
        }
    }
    if (plain.size() != (command == "extract" ? 2u : 1u)) {
        err << "packtool: unknown command line; see packtool --help\n";
        return 2;
    }
    // Declared outside the block that fills it because pack.files may point to this object, which
    // therefore has to live until the command has returned.
    std::unique_ptr<SingleFileItemPort> items;
    PackSource pack{&system.Files(), plain[0], plain[0]};
    if (!number.empty()) {
        bool opened = false;
        SingleFileDirectory directory = ReadSingleFileAt(system.Files(), plain[0], opened);
        std::string problem;
        // The order matters, as each test relies on the one before: looking for the number makes
        // sense only in a directory that was read, is present and is usable.
        if (!opened) {
            problem = "cannot be opened";
        } else if (!directory.present) {
            problem = "not a single-file setup";
        } else if (!directory.Usable()) {
            problem = SingleFileDamageText(directory.damage);
        } else if (directory.Find(number) == nullptr) {
            problem = "it holds no pack " + number;
        }
        if (!problem.empty()) {
            err << "packtool: " << plain[0] << ": " << problem << "\n";
            return 1;
        }
        // The directory is moved into the port here, so any test of it has to come earlier.
        items = std::make_unique<SingleFileItemPort>(system.Files(), plain[0], std::move(directory));
        pack = PackSource{items.get(), number, plain[0] + ", pack " + number};
    }
    if (command == "list") return List(pack, system, out, err);
    if (command == "verify") return Verify(pack, system, out, err);
    // Only extract is left at this point, and the count check above made sure that it has a second
    // plain argument.
    return Extract(pack, plain[1], system, out, err);
}

}  // namespace suite
