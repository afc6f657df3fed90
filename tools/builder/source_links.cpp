/*
 * Walks a source folder, resolves each symbolic link it meets to the final target and records
 * whether that lies outside the folder. Names take three forms: the system's code page for
 * opening, UTF-8 for sorting and messages, and canonical paths for the containment test.
 * FindSourceLinks fills the entries, and LinkOutMessage words one of them for the user.
 */
#include "tools/builder/source_links.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tools/builder/code_page.h"
#include "tools/builder/script_reader.h"

namespace suite {

namespace fs = std::filesystem;

bool FindSourceLinks(const std::string& folder, int systemCodePage, std::vector<SourceLink>& links,
                     std::string& error) {
    links.clear();
    // u8path: a narrow path on Win32 would be read in a code page of the
    // runtime's choosing, not the one the system's names are in.
    const fs::path root = fs::u8path(SystemNameToUtf8(systemCodePage, folder));
    std::error_code ec;
    // The folder may itself be reached through a link, so its canonical path is what the canonical
    // targets are compared with below.
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    const bool ignoreCase = systemCodePage != 0;
    // Without follow_directory_symlink the walk never enters a linked folder.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    // An error in `ec` ends the walk and fails the call; one in `query` concerns a single entry.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code query;
        if (!it->is_symlink(query)) continue;
        const fs::path target = fs::canonical(it->path(), query);
        if (query) continue;
        SourceLink link;
        // Taken from the text alone: fs::relative would resolve the link and name its target
        // instead.
        link.name = it->path().lexically_relative(root).generic_u8string();
        std::string systemName;
        if (!Utf8ToSystemName(systemCodePage, link.name, systemName)) systemName = link.name;
        link.path = JoinPath(folder, systemName);
        link.target = target.u8string();
        link.folder = fs::is_directory(target, query);
        link.outside = !LiesWithin(realRoot.u8string(), link.target, ignoreCase);
        links.push_back(std::move(link));
    }
    // `links` then holds a partial, unsorted list, so it counts only when the call returns true.
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    std::sort(links.begin(), links.end(), [](const SourceLink& a, const SourceLink& b) { return a.name < b.name; });
    return true;
}

// Relies on the caller to pass a link with `outside` set; it does not check.
std::string LinkOutMessage(const SourceLink& link, const std::string& sourceName, bool allowed) {
    const std::string what = link.folder ? "the folder " : "";
    std::string message = "\"" + link.name + "\" in " + sourceName + " is a link to " + what + link.target +
                          ", outside the source folder";
    if (allowed) return message + "; --follow-links packs " + (link.folder ? "the files in it" : "that file");
    return message + ": setupbuild follows no link out of a component's source; put the " +
           (link.folder ? "folder" : "file") + " itself into " + sourceName +
           ", or let --follow-links pack what the link names";
}

}  // namespace suite
