/*
 * Turns a command line into one of the tool's jobs and the job's outcome into an exit code.
 * RunSetupBuild picks the command by the first word; build and check share one parser, Build, with
 * a flag that shuts out options such as -o and -j for check. The jobs themselves are functions
 * from the included headers, which are handed the system interface and the streams they print to.
 * A wrong command line gives ExitUsage before a job starts, a failed job ExitFailed.
 */
#include "tools/builder/setupbuild.h"

#include <cstdio>
#include <map>
#include <ostream>

#include "tools/builder/language_catalog.h"
#include "tools/builder/script_reader.h"
#include "tools/builder/setup_dumper.h"
#include "tools/builder/setup_folder_builder.h"
#include "tools/builder/setup_verifier.h"
#include "tools/builder/starter_script.h"
#include "tools/builder/tool_version.h"

namespace suite {
namespace {

// One literal joined from adjacent strings. Nothing ties it to the parsing below, so a changed
// option, default or range must be changed here by hand as well.
constexpr const char* Usage =
    "usage: setupbuild COMMAND ...\n"
    "\n"
    "Makes a setup folder (Settings, one pack per component, Logo.bmp, Setup.exe\n"
    "and UnInstall.exe), or one Setup program that carries them all, from a\n"
    "readable TOML script.\n"
    "\n"
    "  setupbuild build [SCRIPT] [-o DIR] [--single-file | --folder] [-D NAME=VALUE]...\n"
    "                   [--level N | --store] [-j N] [-q | -v] [--werror]\n"
    "                   [--follow-links] [--sign COMMAND] [--setup-exe FILE]\n"
    "                   [--uninstall-exe FILE]\n"
    "      Reads SCRIPT (default setup.toml), checks all of it and writes the setup\n"
    "      folder DIR (default: [build] output, else \"Setup\" beside the script).\n"
    "      The folder is built beside DIR and renamed into place when complete.\n"
    "      --single-file (or [build] single_file = true) writes DIR.exe instead\n"
    "      (DIR itself when it ends in .exe): the Setup program followed by\n"
    "      Settings, the packs, Logo.bmp and UnInstall.exe and a directory of\n"
    "      them, which Setup reads from its own file; --folder writes the folder\n"
    "      whatever the script says.\n"
    "      -D sets a ${NAME} of the script over its [defines]. --level 1 (fast) to 9\n"
    "      (smallest) or --store overrides the script's packing. -j N packs on N\n"
    "      threads (default: one per core); the output is the same for every N.\n"
    "      -q prints nothing but faults, -v a line per file and a note on what is\n"
    "      left out as the build's own (its script, its setup folder). --werror\n"
    "      fails the build on warnings. A link below a component's source that\n"
    "      leads out of it is an error; --follow-links packs what such links name\n"
    "      instead, with a warning each. --sign runs COMMAND on Setup.exe and\n"
    "      UnInstall.exe, with {file} for the path, before they are placed; for a\n"
    "      single file on UnInstall.exe before it is placed, then once on the\n"
    "      whole file.\n"
    "  setupbuild check [SCRIPT] [--single-file | --folder] [-D NAME=VALUE]...\n"
    "                   [--werror] [--follow-links]\n"
    "      Everything build checks, writing nothing (SCRIPT: default setup.toml).\n"
    "  setupbuild init DIR [-o FILE]\n"
    "      Writes a starter script (default setup.toml) for the files in DIR.\n"
    "      A script inside DIR leaves itself and its setup folder out.\n"
    "  setupbuild dump FOLDER|FILE -o DIR\n"
    "      Turns a setup folder or a single file back into DIR/setup.toml and the\n"
    "      files it packs, from which build makes the same Settings and packs\n"
    "      again; a single file's programs go to DIR/programs/, and the script\n"
    "      makes the same single file again.\n"
    "  setupbuild verify FOLDER|FILE [--require-signatures] [--ca-file FILE]\n"
    "      Checks a setup folder or a single file without installing it: each\n"
    "      item's SHA-256 (a single file), Settings, every pack read to its end\n"
    "      with every entry's CRC, the packs against the lengths and CRC-32s\n"
    "      Settings records, and the programs. Where osslsigncode is installed,\n"
    "      it verifies the signatures of the single file and of its UnInstall.exe\n"
    "      (of Setup.exe and UnInstall.exe in a folder), trusting the certificates\n"
    "      of --ca-file FILE, else its own; an unsigned program is reported, and\n"
    "      is a damage only with --require-signatures, as is a signature that\n"
    "      cannot be checked without osslsigncode. Each damage is named; the exit\n"
    "      code is 0 only when everything checked is sound.\n"
    "  setupbuild languages\n"
    "      Lists the built-in languages: name, primary language number, code page.\n"
    "  setupbuild --help\n"
    "  setupbuild --version\n"
    "      The version and the commit it is built from.\n"
    "\n"
    "Faults read FILE:LINE:COLUMN: error: ... (or warning:).\n"
    "Pack dates follow [build] time_zone; SOURCE_DATE_EPOCH, when set, is the\n"
    "latest date a file may show.\n"
    "Exit codes: 0 done (warnings allowed), 1 a script, input or build error,\n"
    "2 a wrong command line.\n";

// Returns the exit code so that a caller can report and leave in one statement. It points to
// --help instead of printing the whole text.
int UsageError(std::ostream& err, const std::string& message) {
    err << "setupbuild: " << message << "\nsetupbuild: see setupbuild --help\n";
    return ExitUsage;
}

// Takes decimal digits only, so "+4" and "4x" are refused; both bounds are included. `value` is
// written on success alone, so a default already in it survives a refused text.
bool ParseCount(const std::string& text, unsigned low, unsigned high, unsigned& value) {
    // Four digits keep the sum at 9999 or less, so it cannot overflow. Leading zeros count towards
    // the four: "0008" gives 8, "00008" is refused.
    if (text.empty() || text.size() > 4) return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

// Parses the options, reads the script into a plan and hands both to BuildSetupFolder. `checkOnly`
// acts twice: it is passed on in the options, and here it makes -o, --level, --store, -j, -v and
// --sign fall through the chain to "unknown option".
int Build(const std::vector<std::string>& args, bool checkOnly, BuilderSystem& system, std::ostream& out,
          std::ostream& err) {
    BuildOptions options;
    options.checkOnly = checkOnly;
    std::map<std::string, std::string> defines;
    std::vector<std::string> plain;
    std::string setupExe, uninstallExe;
    bool levelGiven = false;
    // Starts behind the command word. A branch that takes a value moves i itself, so the value is
    // not tested as an option: "-o -x" names a folder "-x".
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // False for the last word, so an option there that needs a value matches no branch of its
        // own and ends as an unknown option.
        const bool hasValue = i + 1 < args.size();
        if (a == "-o" && hasValue && !checkOnly) {
            options.outputFolder = args[++i];
        } else if (a == "-D" && hasValue) {
            const std::string& d = args[++i];
            // The first '=' splits, so the value may hold more of them: "A=b=c" sets A to "b=c".
            // An empty value is allowed, an empty name is not.
            const std::size_t eq = d.find('=');
            if (eq == std::string::npos || eq == 0) return UsageError(err, "-D takes NAME=VALUE");
            // A name given twice keeps its later value.
            defines[d.substr(0, eq)] = d.substr(eq + 1);
        } else if (a.rfind("-D", 0) == 0 && a.size() > 2) {
            // The joined form: "-DA=1" loses two characters and leaves "A=1".
            const std::string d = a.substr(2);
            const std::size_t eq = d.find('=');
            if (eq == std::string::npos || eq == 0) return UsageError(err, "-D takes NAME=VALUE");
            defines[d.substr(0, eq)] = d.substr(eq + 1);
        } else if (a == "--level" && hasValue && !checkOnly) {
            unsigned level = 0;
            if (!ParseCount(args[++i], 1, 9, level)) return UsageError(err, "--level takes 1 to 9");
            options.level = static_cast<int>(level);
            // Remembered for the test after the loop, which finds the clash with --store in
            // whichever order the two were given.
            levelGiven = true;
        } else if (a == "--single-file" || a == "--folder") {
            // The option stays unset when neither word is given, which leaves the choice to the
            // script. Repeating the same word is allowed, the opposite one is refused.
            if (options.singleFile && *options.singleFile != (a == "--single-file"))
                return UsageError(err, "--single-file and --folder exclude each other");
            options.singleFile = a == "--single-file";
        } else if (a == "--store" && !checkOnly) {
            options.store = true;
        } else if (a == "-j" && hasValue && !checkOnly) {
            // Written straight into the options, where the default stays when -j is not given.
            if (!ParseCount(args[++i], 1, 1024, options.jobs)) return UsageError(err, "-j takes a number of threads");
        } else if (a.rfind("-j", 0) == 0 && a.size() > 2 && !checkOnly) {
            if (!ParseCount(a.substr(2), 1, 1024, options.jobs)) return UsageError(err, "-j takes a number of threads");
        } else if (a == "-q") {
            options.verbosity = Verbosity::Quiet;
        } else if (a == "-v" && !checkOnly) {
            options.verbosity = Verbosity::Verbose;
        } else if (a == "--werror") {
            options.warningsAreErrors = true;
        } else if (a == "--follow-links") {
            options.followLinks = true;
        } else if (a == "--sign" && hasValue && !checkOnly) {
            options.signCommand = args[++i];
            // Tested here so that a command without {file} is refused before the script is even
            // read.
            if (!NamesSignedFile(*options.signCommand))
                return UsageError(err, "--sign takes a command with {file} where the program's path goes");
        } else if (a == "--setup-exe" && hasValue) {
            setupExe = args[++i];
        } else if (a == "--uninstall-exe" && hasValue) {
            uninstallExe = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError(err, "unknown option " + a);
        } else {
            // A lone "-" lands here too, being too short for the option test above. More than one
            // such word is refused after the loop.
            plain.push_back(a);
        }
    }
    if (levelGiven && options.store) return UsageError(err, "--level and --store exclude each other");
    if (plain.size() > 1) return UsageError(err, "one script, please");
    options.scriptPath = plain.empty() ? "setup.toml" : plain[0];
    const std::string epoch = system.Environment("SOURCE_DATE_EPOCH");
    if (!epoch.empty()) {
        char* end = nullptr;
        const long long value = std::strtoll(epoch.c_str(), &end, 10);
        // Some digits must have been read and nothing may follow them: "12x" stops at the x and is
        // refused. The command line itself is not at fault, hence ExitFailed and not ExitUsage.
        if (end == epoch.c_str() || *end != '\0') {
            err << "setupbuild: SOURCE_DATE_EPOCH must be a number of seconds\n";
            return ExitFailed;
        }
        options.sourceDateEpoch = value;
    }

    Diagnostics diagnostics;
    BuildPlan plan;
    const bool read = ReadSetupScript(options.scriptPath, defines, system, plan, diagnostics);
    // Set after the script is read, so that the command line has the last word on which program is
    // used.
    if (!setupExe.empty()) plan.setupExe = setupExe;
    if (!uninstallExe.empty()) plan.uninstallExe = uninstallExe;
    // Ends here with the script's faults printed, so BuildSetupFolder does not get a plan from a
    // script that failed to read.
    if (!read) {
        diagnostics.PrintNew(err, options.warningsAreErrors);
        return ExitFailed;
    }
    const bool built = BuildSetupFolder(plan, options, system, diagnostics, out, err);
    // The reader and the builder share one diagnostics object, and it is printed whether the build
    // worked or not, so warnings show after a success too.
    diagnostics.PrintNew(err, options.warningsAreErrors);
    return built ? ExitDone : ExitFailed;
}

// Prints one row per language, then the catalogue's problems as further lines of the same output;
// those do not change the exit code.
int Languages(std::ostream& out) {
    out << "name            number  code page\n";
    for (const BuiltinLanguage& l : BuiltinLanguages()) {
        char line[96];
        // Two leading spaces part the number from the longest padded name; a language number of 9
        // prints as 0x09.
        std::snprintf(line, sizeof line, "  0x%02X  %5d\n", l.languageId, l.codePage);
        // Names are UTF-8: pad them by characters, not bytes.
        std::size_t width = 0;
        // Bytes of the form 10xxxxxx continue a character and are not counted. "é" is C3 A9, and
        // A9 & C0 is 80, so it counts once; a name of 8 characters in 9 bytes gets 6 spaces.
        for (unsigned char c : l.name) width += (c & 0xC0) != 0x80 ? 1 : 0;
        // The test keeps the unsigned subtraction from wrapping round to a huge count for a name
        // longer than 14 characters.
        out << l.name << std::string(width < 14 ? 14 - width : 0, ' ') << line;
    }
    for (const std::string& problem : BuiltinLanguageProblems()) out << "(unreadable: " << problem << ")\n";
    return ExitDone;
}

}  // namespace

// Tries the commands in turn, each branch returning its own exit code. --version and languages
// take no further words; with one they match nothing and reach the error at the end, whereas
// --help ignores what follows it.
int RunSetupBuild(const std::vector<std::string>& args, BuilderSystem& system, std::ostream& out, std::ostream& err) {
    // Here the text goes to `err` with ExitUsage; help that was asked for goes to `out` and counts
    // as done.
    if (args.empty()) {
        err << Usage;
        return ExitUsage;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << Usage;
        return ExitDone;
    }
    if (command == "--version" && args.size() == 1) {
        out << "setupbuild " << ToolVersion << " (commit " << ToolCommit << ")\n";
        return ExitDone;
    }
    // The command word is passed along, which is why Build starts at index 1.
    if (command == "build") return Build(args, false, system, out, err);
    if (command == "check") return Build(args, true, system, out, err);
    if (command == "languages" && args.size() == 1) return Languages(out);
    if (command == "verify") {
        const char* usage = "usage: setupbuild verify FOLDER|FILE [--require-signatures] [--ca-file FILE]";
        std::string target;
        VerifyOptions options;
        // A word with a leading dash is not taken as the target, so a mistyped option, or
        // --ca-file with no value behind it, gives the usage line, as does a second target.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--require-signatures") {
                options.requireSignatures = true;
            } else if (args[i] == "--ca-file" && i + 1 < args.size()) {
                options.caFile = args[++i];
            } else if (target.empty() && !args[i].empty() && args[i][0] != '-') {
                target = args[i];
            } else {
                return UsageError(err, usage);
            }
        }
        if (target.empty()) return UsageError(err, usage);
        return VerifySetup(target, options, system, out, err) ? ExitDone : ExitFailed;
    }
    if (command == "init") {
        std::string folder, script = "setup.toml";
        // An empty word is harmless to the [0] test, since a string's index at its size reads a
        // zero character. It leaves `folder` empty, and the test after the loop refuses that.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "-o" && i + 1 < args.size()) {
                script = args[++i];
            } else if (folder.empty() && args[i][0] != '-') {
                folder = args[i];
            } else {
                return UsageError(err, "usage: setupbuild init DIR [-o FILE]");
            }
        }
        if (folder.empty()) return UsageError(err, "usage: setupbuild init DIR [-o FILE]");
        return WriteStarterScript(folder, script, system, out, err) ? ExitDone : ExitFailed;
    }
    if (command == "dump") {
        // Unlike init's script name, the target has no default: both the source and -o must be
        // given.
        std::string folder, target;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "-o" && i + 1 < args.size()) {
                target = args[++i];
            } else if (folder.empty() && args[i][0] != '-') {
                folder = args[i];
            } else {
                return UsageError(err, "usage: setupbuild dump FOLDER|FILE -o DIR");
            }
        }
        if (folder.empty() || target.empty()) return UsageError(err, "usage: setupbuild dump FOLDER|FILE -o DIR");
        return DumpSetupFolder(folder, target, system, out, err) ? ExitDone : ExitFailed;
    }
    return UsageError(err, "unknown command line");
}

}  // namespace suite
