#pragma once
// The log of an unattended run ("/log:FILE"), shared by Setup and UnInstall:
// a UTF-8 text, one line per event, each written and flushed at once, so
// that a run ended by force leaves what it had done. Texts come in the
// system's code page and are converted line by line.

#include <memory>
#include <string>

#include "common/file_port.h"

namespace suite {

// Converts a text of the system's code page to UTF-8; the plain core has
// no code pages of its own, so the program provides it.
using ToUtf8Function = std::string (*)(const std::string& text);

class RunLog {
public:
    RunLog() = default;
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Creates the file, replacing one of that name; false when it cannot be
    // created or its first line cannot be written.
    bool Open(FilePort& files, const std::string& path, ToUtf8Function toUtf8);
    // Goes on at the end of a log that another process of the same run
    // began (FilePort::OpenForAppending); false when it cannot be opened.
    bool Append(FilePort& files, const std::string& path, ToUtf8Function toUtf8);
    bool IsOpen() const { return file_ != nullptr; }
    // Lets go of the file, so that another process can go on with it.
    void Close() { file_.reset(); }
    // Where the system reached the open log, every link resolved; "" when
    // none is open or the system cannot tell.
    std::string FinalPath() const { return file_ ? file_->FinalPath() : std::string(); }
    // One line; nothing happens without an open log. A line that cannot be
    // written closes the log, so that a full disk costs no further attempts.
    void Line(const std::string& text);
    // "name: value" as one line.
    void Value(const std::string& name, const std::string& value) { Line(name + ": " + value); }

private:
    std::unique_ptr<PortFile> file_;
    ToUtf8Function toUtf8_ = nullptr;
};

}  // namespace suite
