#pragma once
// The symbolic links below a component's source folder and where they lead,
// so that the builder takes nothing from outside the folder unasked.

#include <string>
#include <vector>

namespace suite {

struct SourceLink {
    std::string name;       // below the source folder, UTF-8 with "/"
    std::string path;       // as the system opens it
    std::string target;     // the full path it leads to, UTF-8
    bool folder = false;    // it leads to a folder
    bool outside = false;   // ... that lies outside the source folder
};

// Every link below `folder` (a path as the system opens it, in the system's
// code page; 0: UTF-8) that leads somewhere, sorted by name. Linked folders
// are not entered, so links in a circle cannot hold the scan; a broken link
// or one in a circle of links leads nowhere and is not listed. False with a
// message when the folder cannot be read.
// The MinGW runtime's std::filesystem sees no links (its symlink_status is
// status), so on Win32 the list is empty.
bool FindSourceLinks(const std::string& folder, int systemCodePage, std::vector<SourceLink>& links,
                     std::string& error);

// The message for a link out of a component's source folder (`sourceName`
// as the script names it): an error that says how to fix it, or, when
// --follow-links allows it, what is packed.
std::string LinkOutMessage(const SourceLink& link, const std::string& sourceName, bool allowed);

}  // namespace suite
