#include "common/run_log.h"

namespace suite {

bool RunLog::Open(FilePort& files, const std::string& path, ToUtf8Function toUtf8) {
    toUtf8_ = toUtf8;
    file_ = files.CreateForWriting(path);
    if (!file_) return false;
    // The byte order mark tells editors of the system's code page that the
    // text is UTF-8.
    static const unsigned char Utf8Mark[] = {0xEF, 0xBB, 0xBF};
    if (file_->Write(Utf8Mark, sizeof Utf8Mark) != sizeof Utf8Mark || !file_->Flush()) file_.reset();
    return file_ != nullptr;
}

bool RunLog::Append(FilePort& files, const std::string& path, ToUtf8Function toUtf8) {
    toUtf8_ = toUtf8;
    file_ = files.OpenForAppending(path);
    return file_ != nullptr;
}

void RunLog::Line(const std::string& text) {
    if (!file_) return;
    std::string line = toUtf8_ != nullptr ? toUtf8_(text) : text;
    // A line break inside a value would pass for a line of its own.
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    line += "\r\n";
    if (file_->Write(reinterpret_cast<const unsigned char*>(line.data()), line.size()) != line.size() ||
        !file_->Flush()) {
        file_.reset();
    }
}

}  // namespace suite
