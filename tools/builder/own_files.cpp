/*
 * Works out which names below a component's source folder belong to the build itself, and whether
 * a given file is one of them or lies in one. OwnNamesWithin turns paths into full paths, cuts the
 * source folder off and collects what is left; OwnNameOf then compares names with that list as
 * text. Both need the same case rule, which OwnNamesWithin takes from whether the system has a
 * name code page.
 */
#include "tools/builder/own_files.h"

#include <algorithm>

#include "common/text.h"
#include "tools/builder/script_reader.h"

namespace suite {
namespace {

// Stops at one character, so that the root "/" stays a path instead of becoming empty.
std::string TrimmedPath(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

// `path` below `folder` (both full paths) with "/" between parts; "" when
// it does not lie below it.
std::string NameBelow(const std::string& folder, const std::string& path, bool ignoreCase) {
    if (!LiesWithin(folder, path, ignoreCase)) return "";
    std::string root = folder, name = path;
    std::replace(root.begin(), root.end(), '\\', '/');
    std::replace(name.begin(), name.end(), '\\', '/');
    while (!root.empty() && root.back() == '/') root.pop_back();
    // With folder "C:\src\" and path "C:\src\out\a.exe" the root is "C:/src", and "out/a.exe" is
    // left.
    name.erase(0, root.size());
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    return name;
}

bool SameName(const std::string& a, const std::string& b, bool ignoreCase) {
    return ignoreCase ? EqualIgnoringCase(a, b) : a == b;
}

}  // namespace

std::string FullPathOf(BuilderSystem& system, const std::string& path) {
    const std::string trimmed = TrimmedPath(path);
    const std::string full = system.AbsolutePath(trimmed);
    if (!full.empty()) return full;
    // A path without a full form may be a file yet to be written: its folder is resolved instead
    // and the name put back.
    const std::string folder = FolderOf(trimmed);
    const std::string name = trimmed.substr(folder.size());
    if (name.empty() || name == "." || name == "..") return "";
    const std::string parent = system.AbsolutePath(folder.empty() ? "." : folder);
    return parent.empty() ? "" : JoinPath(parent, name);
}

std::vector<OwnName> OwnNamesWithin(BuilderSystem& system, const std::string& sourceFolder,
                                    const std::vector<std::string>& scripts, const std::string& output,
                                    const std::string& singleFile) {
    std::vector<OwnName> own;
    const bool ignoreCase = system.NameCodePage() != 0;
    const std::string source = system.AbsolutePath(sourceFolder);
    if (source.empty()) return own;
    auto add = [&](const std::string& path, OwnKind kind) {
        const std::string full = FullPathOf(system, path);
        const std::string name = full.empty() ? "" : NameBelow(source, full, ignoreCase);
        if (!name.empty()) own.push_back({name, kind});
    };
    for (const std::string& script : scripts) add(script, OwnKind::Script);
    const OwnKind outputs[][2] = {{OwnKind::SingleFile, OwnKind::SingleFileTwin}, {OwnKind::Output, OwnKind::OutputTwin}};
    for (const auto& [kind, twin] : outputs) {
        const std::string& path = kind == OwnKind::SingleFile ? singleFile : output;
        if (path.empty()) continue;
        const std::string trimmed = TrimmedPath(path);
        add(trimmed, kind);
        // The ending goes on the trimmed path: "out/" gives "out.partial", not "out/.partial".
        add(trimmed + ".partial", twin);
        add(trimmed + ".previous", twin);
    }
    return own;
}

const OwnName* OwnNameOf(const std::vector<OwnName>& own, const std::string& name, bool ignoreCase) {
    for (const OwnName& o : own) {
        if (SameName(name, o.name, ignoreCase)) return &o;
        // The "/" after the name keeps "output.txt" from counting as inside "out"; a script has
        // nothing below it.
        const bool below = o.kind != OwnKind::Script && name.size() > o.name.size() && name[o.name.size()] == '/' &&
                           SameName(name.substr(0, o.name.size()), o.name, ignoreCase);
        if (below) return &o;
    }
    return nullptr;
}

}  // namespace suite
