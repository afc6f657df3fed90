#pragma once
// What the file system takes as a plain name and a plain absolute path. A
// path read from a file that others may edit (an uninstall log, a pack
// entry) is acted on only in this form: no device, no stream, no name that
// the system rewrites or resolves to something else.

#include <string>

namespace suite {

// Names the system takes as devices in any folder, whatever follows the
// first dot and with the spaces before that dot ignored: CON, PRN, AUX, NUL,
// COM0 to COM9 and LPT0 to LPT9 (the superscript digits 1, 2 and 3 of the
// Western code page too), CONIN$, CONOUT$, CLOCK$ and KEYBD$. Letter case
// does not count.
bool IsReservedDeviceName(const std::string& component);

// One name of a path: not empty, not "." or "..", no control character and
// none of \/:*?"<>|, not ending in "." or a space, not a device name.
bool IsPlainName(const std::string& component);

// A full path as the installer writes one: a drive letter, a colon, a
// backslash and at least one plain name ("C:\A\b.txt"), or a share and at
// least one plain name below it ("\\server\share\b.txt"), the names
// separated by single backslashes, without a trailing one. No "\\?\" or
// "\\.\" prefix, no stream, nothing relative.
bool IsPlainAbsolutePath(const std::string& path);

// Everything up to and including the last backslash, or "" without one.
std::string FolderPart(const std::string& path);
// Everything after the last backslash.
std::string FilePart(const std::string& path);

// The folder that holds a folder ending in a backslash: "C:\a\" for
// "C:\a\b\", "" for "C:\".
std::string ParentFolder(const std::string& folder);

// The folder with a backslash appended when it is not empty and lacks one.
std::string WithTrailingBackslash(std::string folder);
// The same, but an empty folder becomes "\", the current drive's root.
std::string EndingInBackslash(std::string folder);
// The folder less one trailing backslash, when it has one.
std::string WithoutTrailingBackslash(const std::string& folder);
// The same, but a drive's root ("C:\") keeps its backslash: the form the
// system opens a folder by.
std::string FolderToOpen(const std::string& folder);

}  // namespace suite
