/*
 * Takes a command line apart item by item and joins the items again for the linker. The reader
 * keeps one position that only moves forward, so each Next carries on where the last one stopped.
 * The quotes around an item are lost in the reader, and AppendParameter puts them back only where
 * a blank needs them.
 */
#include "linkwrap/arguments.h"

#include <utility>

namespace suite::linkwrap {
namespace {

constexpr char Blank = ' ';
constexpr char Quote = '"';

}  // namespace

ParameterReader::ParameterReader(std::string commandLine) : line_(std::move(commandLine)) {
    Next();  // the program's own name
}

std::string ParameterReader::Next() {
    while (position_ < line_.size() && line_[position_] == Blank) ++position_;
    if (position_ >= line_.size()) return std::string();

    std::size_t end;
    std::string item;
    if (line_[position_] == Quote) {
        const std::size_t start = position_ + 1;
        end = line_.find(Quote, start);
        if (end == std::string::npos) end = line_.size();
        item.assign(line_.substr(start, end - start));
        // For "a b" c the quotes stand at 0 and 4, so the position becomes 5, on the blank that
        // the next call skips.
        position_ = end < line_.size() ? end + 1 : end;  // past the closing quote
    } else {
        end = line_.find(Blank, position_);
        if (end == std::string::npos) end = line_.size();
        item.assign(line_.substr(position_, end - position_));
        position_ = end;
    }
    return item;
}

void AppendParameter(std::string& argumentLine, const std::string& parameter) {
    if (parameter.empty()) return;
    std::string item = parameter;
    if (item.find(Blank) != std::string::npos) item = Quote + item + Quote;
    if (!argumentLine.empty()) argumentLine += Blank;
    argumentLine += item;
}

std::string LinkerCommandLine(const std::string& argumentLine, const std::string& extraArguments) {
    std::string line(LinkerName);
    line += Blank;
    line += argumentLine;
    line += extraArguments;
    return line;
}

std::string OwnDirectory(const std::string& executablePath) {
    const std::size_t slash = executablePath.rfind('\\');
    if (slash == std::string::npos) return std::string();
    // The backslash stays, so a file name can be added directly: C:\t\w.exe gives C:\t\.
    return executablePath.substr(0, slash + 1);
}

}  // namespace suite::linkwrap
