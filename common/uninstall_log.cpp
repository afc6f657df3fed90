/*
 * Writes, reads and checks the text form of the uninstall log. Formatting and parsing walk the
 * same nine header fields in the same order, so a change to one list must be made in the other and
 * in LogHeaderLines. Parsing and checking both go through LogLineReader and trim path lines alike,
 * so the check judges the paths that parsing would return. Parsing itself reports no errors;
 * CheckUninstallLogForm does that.
 */
#include "common/uninstall_log.h"

#include "common/path_names.h"

namespace suite {
namespace {

void AppendLine(std::string& out, const std::string& line) {
    out += line;
    out += LogLineEnd;
}

// The lines of one section: trimmed, up to the first line that is then empty
// (or the end of the bytes).
std::vector<std::string> ReadSection(LogLineReader& reader) {
    std::vector<std::string> lines;
    while (!reader.AtEnd()) {
        std::string line = TrimSpaces(reader.NextLine());
        if (line.empty()) break;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

std::string FormatUninstallLog(const UninstallLog& log) {
    std::string out;
    for (const std::string* value : {&log.productName, &log.confirmText, &log.closeText, &log.folderQuestion,
                                     &log.uninstallProgram, &log.uninstallParameters, &log.askFoldersText,
                                     &log.yesText, &log.noText}) {
        AppendLine(out, *value);
    }
    for (const std::string& file : log.files) AppendLine(out, file);
    // Written even when there are no files, because the reader tells the two sections apart only
    // by this line. An empty path in either list would close its section early.
    AppendLine(out, "");
    for (const std::string& folder : log.folders) AppendLine(out, folder);
    AppendLine(out, "");
    return out;
}

bool HoldsLogLineEnd(const std::string& text) {
    for (char c : text) {
        if (IsLogLineEnd(c)) return true;
    }
    return false;
}

std::string LogLineReader::NextLine() {
    const std::size_t start = position_;
    while (position_ < bytes_.size()) {
        const char c = bytes_[position_];
        if (IsLogLineEnd(c)) break;
        ++position_;
    }
    std::string line = bytes_.substr(start, position_ - start);
    if (position_ < bytes_.size()) {
        const char end = bytes_[position_++];
        // CR LF is taken as one end, but LF CR as two: "a\n\rb" reads as "a", "" and "b".
        if (end == '\r' && position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
    }
    return line;
}

UninstallLog ParseUninstallLog(const std::string& bytes, bool withLists) {
    LogLineReader reader(bytes);
    UninstallLog log;
    for (std::string* value : {&log.productName, &log.confirmText, &log.closeText, &log.folderQuestion,
                               &log.uninstallProgram, &log.uninstallParameters, &log.askFoldersText,
                               &log.yesText, &log.noText}) {
        *value = reader.NextLine();
    }
    // Has to wait until the loop has filled productName. A "%1" inside the product name itself
    // stays as it is.
    log.confirmText = ReplaceAll(log.confirmText, ProductNamePlaceholder, log.productName);
    if (withLists) {
        log.files = ReadSection(reader);
        log.folders = ReadSection(reader);
    }
    return log;
}

LogForm CheckUninstallLogForm(const std::string& bytes) {
    LogLineReader reader(bytes);
    for (std::size_t line = 0; line < LogHeaderLines; ++line) {
        if (reader.AtEnd()) return LogForm::HeaderCut;
        reader.NextLine();
    }
    // Each value is the verdict if the bytes run out inside that section. Nine header lines and
    // one path give FileSectionOpen; one empty line more gives FolderSectionOpen, and a second
    // gives Whole.
    for (LogForm open : {LogForm::FileSectionOpen, LogForm::FolderSectionOpen}) {
        for (;;) {
            // A section's last line must be followed by its closing empty line.
            if (reader.AtEnd()) return open;
            const std::string path = TrimSpaces(reader.NextLine());
            if (path.empty()) break;
            if (!IsPlainAbsolutePath(path)) return LogForm::NotAPlainPath;
        }
    }
    // Even a further empty line counts as text after the folders.
    return reader.AtEnd() ? LogForm::Whole : LogForm::TextAfterFolders;
}

std::string FolderQuestionText(const std::string& question, const std::string& folder) {
    return question + "\n" + folder;
}

std::string UninstallLogName(const std::string& ownFileName) {
    // A name shorter than three characters keeps nothing and gives just "INF", where the bare
    // subtraction would wrap.
    const std::size_t keep = ownFileName.size() >= 3 ? ownFileName.size() - 3 : 0;
    return ownFileName.substr(0, keep) + "INF";
}

}  // namespace suite
