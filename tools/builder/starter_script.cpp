/*
 * Lists a folder, derives a product name, a source path and a shortcut target from it, and writes
 * them into a commented TOML script. Checks on the folder and the script's path come first, then
 * the names, then the choice of files that belong to the product. The text is written in a single
 * call at the end, so an earlier failure leaves no script behind. Paths stay in the system's code
 * page while they are compared and joined, and turn into UTF-8 before they enter the text.
 */
#include "tools/builder/starter_script.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "common/text.h"
#include "tools/builder/code_page.h"
#include "tools/builder/diagnostics.h"
#include "tools/builder/own_files.h"
#include "tools/builder/script_reader.h"
#include "tools/builder/toml_text.h"

namespace suite {
namespace {

// Empty parts are dropped, so doubled, leading and trailing separators vanish: "C:\Work\\app\"
// gives "C:", "Work" and "app". RelativePath relies on this when it calls back() on a part.
std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// `target` as seen from `from` (both absolute), with "/" between parts.
std::string RelativePath(const std::string& from, const std::string& target) {
    // From "/home/a/setup" to "/home/a/files/bin" two parts agree; the one left over in `from`
    // gives "../" and the rest of `target` follows: "../files/bin". Parts are compared byte for
    // byte, case included.
    const std::vector<std::string> a = Parts(from), b = Parts(target);
    // Different drives: only the full path leads there.
    if (!a.empty() && !b.empty() && a[0] != b[0] && (a[0].back() == ':' || b[0].back() == ':')) return target;
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    std::string path;
    for (std::size_t i = common; i < a.size(); ++i) path += "../";
    for (std::size_t i = common; i < b.size(); ++i) path += b[i] + (i + 1 < b.size() ? "/" : "");
    return path.empty() ? "." : path;
}

// The program a shortcut starts: the first .exe by name among the shallowest.
std::string FirstProgram(const std::vector<const ToolFile*>& files) {
    // The strict comparison below keeps the earlier of two equally deep files, so the first by
    // name wins only if the list comes sorted. "bin\a.exe" (depth 1) loses to "z.exe" (depth 0).
    const ToolFile* best = nullptr;
    std::size_t bestDepth = 0;
    for (const ToolFile* f : files) {
        if (!EndsWithIgnoringCase(f->name, ".exe")) continue;
        const std::size_t depth = static_cast<std::size_t>(std::count(f->name.begin(), f->name.end(), '\\'));
        if (best == nullptr || depth < bestDepth) {
            best = f;
            bestDepth = depth;
        }
    }
    return best != nullptr ? best->name : "";
}

}  // namespace

bool WriteStarterScript(const std::string& folder, const std::string& script, BuilderSystem& system,
                        std::ostream& out, std::ostream& err) {
    std::vector<ToolFile> files;
    std::string error;
    if (!system.ListTree(folder, files, error)) {
        err << "setupbuild: " << error << "\n";
        return false;
    }
    if (system.Exists(script)) {
        err << "setupbuild: " << script << " is already there; name another with -o\n";
        return false;
    }
    const std::string folderPath = system.AbsolutePath(folder);
    // A script named without a folder lies in the current one, hence ".". The source path has to
    // start from the script's folder because the script's paths are relative to itself.
    const std::string scriptFolder = system.AbsolutePath(FolderOf(script).empty() ? "." : FolderOf(script));
    const std::string source = SystemNameToUtf8(system.NameCodePage(), RelativePath(scriptFolder, folderPath));

    // The product is named after the folder, when the installer can spell it.
    const std::vector<std::string> parts = Parts(folderPath);
    std::string product = parts.empty() ? "My Product" : SystemNameToUtf8(system.NameCodePage(), parts.back());
    std::string bytes, bad;
    std::size_t at = 0;
    if (!EncodeToCodePage(1252, product, bytes, at, bad)) product = "My Product";
    // The name also becomes a folder and file name, and "%" and "$" would start macros such as
    // %Install% and ${PRODUCT} in the script. A drive root gives "C:", which falls back here.
    if (product.find_first_of("\\/:*?\"<>|%$") != std::string::npos) product = "My Product";

    // A script written into the folder it scans leaves itself and its setup
    // folder out, and so does every build of it; an earlier setup folder or
    // single file there is no part of the product either.
    const std::string output = product + " Setup";
    std::string outputName;
    if (!Utf8ToSystemName(system.NameCodePage(), output, outputName)) outputName = output;
    // The setup folder lies next to the script, as the script's relative `output` will have it;
    // the single file adds ".exe" to the same name.
    const std::string outputPath = JoinPath(FolderOf(script), outputName);
    const std::vector<OwnName> own = OwnNamesWithin(system, folder, {script}, outputPath, outputPath + ".exe");
    const bool ignoreCase = system.NameCodePage() != 0;
    // Holds pointers into `files`, which must not change while this list is in use.
    std::vector<const ToolFile*> productFiles;
    for (const ToolFile& f : files) {
        std::string name = f.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (OwnNameOf(own, name, ignoreCase) == nullptr) productFiles.push_back(&f);
    }
    // Tested after the own names are gone, so a folder with nothing but an earlier setup counts as
    // empty too.
    if (productFiles.empty()) {
        err << "setupbuild: " << folder << " holds no files\n";
        return false;
    }
    std::string exclude;
    for (const OwnName& o : own) {
        if (o.kind != OwnKind::Script && o.kind != OwnKind::Output) continue;
        const std::string name = SystemNameToUtf8(system.NameCodePage(), o.name);
        exclude += (exclude.empty() ? "" : ", ") + TomlString(o.kind == OwnKind::Output ? name + "/**" : name);
    }
    const std::string program = FirstProgram(productFiles);
    const std::string p = TomlString(product);
    // Inserted values go through TomlString, which quotes and escapes them. Fixed text is escaped
    // twice: four backslashes here are two in the script, which TOML reads as one, so
    // install_directory ends in a single backslash as it must.
    std::string text =
        "# Setup script for setupbuild. `setupbuild build` makes the setup folder from it;\n"
        "# `setupbuild check` only checks it. Every key is described in the README's\n"
        "# \"Make your own setup\". Paths are relative to this file.\n"
        "\n"
        "[product]\n"
        "# Window title, name of the program group, the registration and the uninstall\n"
        "# log. Keep versions out of it: a later version must find the same name.\n"
        "name = " + p + "\n"
        "# The folder the directory page offers; it must end in a backslash. Macros\n"
        "# such as %ProgramFiles% name the user's folders. false: no directory page.\n"
        "install_directory = \"%ProgramFiles%\\\\${PRODUCT}\\\\\"\n"
        "# Make UnInstall.exe, its log and the entry in the list of installed software.\n"
        "uninstaller = true\n"
        "# Initial states of the shortcut page's check boxes.\n"
        "program_group = true\n"
        "desktop = false\n"
        "quick_launch = false\n"
        "# A 590 x 60 BMP banner shown on every page.\n"
        "# logo = \"logo.bmp\"\n"
        "\n"
        "[languages]\n"
        "# The languages the setup offers, in the order of its list; each built-in one\n"
        "# (see `setupbuild languages`) brings all its texts.\n"
        "use = [\"English\"]\n"
        "# The language shown when the user's system language is none of them.\n"
        "default = \"English\"\n"
        "\n"
        "# Texts of a language that differ from the built-in ones, for example:\n"
        "# [language.English]\n"
        "# intro = \"\"\"Welcome to ${PRODUCT}!\n"
        "#\n"
        "# This wizard installs it on your computer.\"\"\"\n"
        "\n"
        "[[component]]\n"
        "# The component's check box on the directory page.\n"
        "name = " + p + "\n"
        "# The folder whose files it installs, and which of them.\n"
        "source = " + TomlString(source) + "\n"
        "include = [\"**\"]\n" +
        (exclude.empty() ? "" : "# This script and the setup folder it builds lie in that folder.\n") +
        "exclude = [" + exclude + "]\n"
        "# Where they go; %Install% is the folder the user chose.\n"
        "destination = \"%Install%\\\\\"\n"
        "# Checked at the start; whether the user may uncheck it.\n"
        "selected = true\n"
        "changeable = false\n"
        "# A file already there: \"ask\", \"replace-older-keep-same\" or \"replace-older-and-same\".\n"
        "overwrite = \"replace-older-keep-same\"\n";
    if (!program.empty()) {
        // The listing's names keep their backslashes: "bin\app.exe" gives "%Install%\bin\app.exe".
        const std::string target = "%Install%\\" + SystemNameToUtf8(system.NameCodePage(), program);
        text +=
            "\n"
            "# A shortcut in the program group; [[desktop]] and [[quick_launch]] work alike.\n"
            "[[program_group]]\n"
            "name = " + p + "\n"
            "target = " + TomlString(target) + "\n";
    } else {
        // The entry is commented out so that the script still builds; TomlString escapes line
        // breaks, so `p` cannot run out of its comment line.
        text +=
            "\n"
            "# No program (.exe) was found among the files, so there is no shortcut yet.\n"
            "# One in the program group starts a file the setup installs ([[desktop]] and\n"
            "# [[quick_launch]] work alike):\n"
            "# [[program_group]]\n"
            "# name = " + p + "\n"
            "# target = \"%Install%\\\\program.exe\"\n";
    }
    // `output` must stay the name that outputPath was made from, or the exclude patterns would no
    // longer cover the folder a build makes.
    text +=
        "\n"
        "[build]\n"
        "# The setup folder; -o overrides it.\n"
        "output = " + TomlString(product + " Setup") + "\n"
        "# true: one file instead of the folder, its name with \".exe\": the Setup program\n"
        "# carrying the whole setup. --single-file and --folder override it.\n"
        "# single_file = true\n"
        "# Pack dates: \"local\" (the installer's own clock), \"UTC\" or an offset such as \"+01:00\".\n"
        "time_zone = \"local\"\n"
        "# 1 (fast) to 9 (smallest).\n"
        "level = 9\n";
    if (!system.WriteWhole(script, std::vector<unsigned char>(text.begin(), text.end()), error)) {
        err << "setupbuild: " << error << "\n";
        return false;
    }
    out << script << ": a setup of " << Counted(productFiles.size(), "file") << " from " << folder
        << "; build it with setupbuild build " << script << "\n";
    return true;
}

}  // namespace suite
