#pragma once
// "folink.txt": a file another program may leave beside the wrapper, whose
// first line is appended to the linker's command line.

#include <cstddef>
#include <string>
#include <string_view>

namespace suite::linkwrap {

inline constexpr std::string_view ExtraArgumentsFileName = "folink.txt";

// Collects the first line of a file fed to it in pieces: the bytes up to the
// first carriage return, line feed or zero byte, or to the end of the file.
// The line end itself is not kept.
class FirstLineReader {
public:
    // Takes the next piece of the file; true once the line has ended, after
    // which nothing more needs to be read.
    bool Feed(const char* data, std::size_t size);
    bool complete() const { return complete_; }
    const std::string& line() const { return line_; }

private:
    std::string line_;
    bool complete_ = false;
};

// The first line of a whole text.
std::string FirstLine(std::string_view text);

}  // namespace suite::linkwrap
