#pragma once
// The uninstall log: the text file that the installer leaves beside its copy of
// the uninstaller and that tells the uninstaller what to show, what to run and
// what to remove. Nine header lines, the file section closed by an empty line,
// the folder section closed by an empty line. The writer ends every line with
// CR LF; the reader also takes a lone CR, a lone LF or a NUL as a line end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"

namespace suite {

constexpr const char* LogLineEnd = "\r\n";
constexpr std::size_t LogHeaderLines = 9;
// A log larger than this is no log of ours.
constexpr std::uint64_t MaxLogBytes = 64u * 1024u * 1024u;
// In line 2, each occurrence stands for the product name (line 1).
constexpr const char* ProductNamePlaceholder = "%1";
constexpr const char* UninstallerStem = "UnInstall";      // base names: UnInstall, UnInstall1, ...
constexpr const char* UninstallerProgram = "UnInstall.exe";
constexpr const char* UninstallKeyPrefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* DisplayNameValue = "DisplayName";
constexpr const char* UninstallStringValue = "UninstallString";

// What ends a line for the log's reader: CR, LF or NUL. A value holding one
// would be read as more than one line.
constexpr bool IsLogLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }
bool HoldsLogLineEnd(const std::string& text);

struct UninstallLog {
    // Header, in line order.
    std::string productName;          // 1
    std::string confirmText;          // 2: may hold "%1"
    std::string closeText;            // 3
    std::string folderQuestion;       // 4
    std::string uninstallProgram;     // 5: may be empty
    std::string uninstallParameters;  // 6: may be empty
    std::string askFoldersText;       // 7
    std::string yesText;              // 8
    std::string noText;               // 9
    // Sections, in file order.
    std::vector<std::string> files;
    std::vector<std::string> folders;  // newest first, without trailing backslash
};

// The log's bytes as the installer writes them: every line, an empty one too,
// ends with CR LF. Values are written as they are.
std::string FormatUninstallLog(const UninstallLog& log);

// Reads a log's bytes line by line with the reader's line-end rules: a line
// ends at CR, at LF, at CR LF (one line end) or at NUL; a last line without an
// end runs to the end of the bytes; a read at the end gives an empty line.
class LogLineReader {
public:
    // Reads from bytes, which must outlive the reader.
    explicit LogLineReader(const std::string& bytes) : bytes_(bytes) {}
    explicit LogLineReader(std::string&&) = delete;
    std::string NextLine();
    bool AtEnd() const { return position_ >= bytes_.size(); }

private:
    const std::string& bytes_;
    std::size_t position_ = 0;
};

// The uninstaller's reading: the nine header lines as they are, with every
// "%1" of line 2 replaced by line 1; with lists, the two sections, each line
// without its leading and trailing spaces, a line that is then empty ending
// its section. A log that ends early gives empty values and empty lists.
UninstallLog ParseUninstallLog(const std::string& bytes, bool withLists);

// What a log must be before the uninstaller acts on it: the nine header
// lines, the file section closed by an empty line, the folder section closed
// by an empty line, nothing after it, and every path line a plain absolute
// path. A log cut short, or with lines someone added, fails here.
enum class LogForm {
    Whole,
    HeaderCut,          // fewer than nine header lines
    FileSectionOpen,    // the file section is not closed by an empty line
    FolderSectionOpen,  // the folder section is not closed by an empty line
    TextAfterFolders,   // something follows the folder section
    NotAPlainPath,      // a path line that is no plain absolute path
};
LogForm CheckUninstallLogForm(const std::string& bytes);

// The folder question as its window shows it, in the installer's rollback and
// in the uninstaller alike: the log's question, one LF, the folder.
std::string FolderQuestionText(const std::string& question, const std::string& folder);

// The log's file name for the uninstaller's own file name: the name less its
// last three characters, then "INF" (UnInstall1.exe looks for UnInstall1.INF).
std::string UninstallLogName(const std::string& ownFileName);

}  // namespace suite
