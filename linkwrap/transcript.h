#pragma once
// The texts the diagnostic window shows, and how its transcript grows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace suite::linkwrap {

inline constexpr std::size_t DisplayLineWidth = 79;
inline constexpr std::string_view ParameterSeparator = " | ";
inline constexpr std::string_view BeforeLinkLine = "Before Link";
inline constexpr std::string_view OutputTestLine = "Output-test";
inline constexpr std::string_view LineEnd = "\r\n";

// The standard handles of the wrapper's own start-up information, as the
// signed 32-bit numbers the transcript shows.
struct StandardHandles {
    bool passed = false;  // the start-up information carries STARTF_USESTDHANDLES
    std::int32_t input = 0;
    std::int32_t output = 0;
    std::int32_t error = 0;
};

inline constexpr std::int32_t UseStdHandlesFlag = 0x100;

// A parameter as the first transcript line lists it.
std::string ParameterEntry(const std::string& parameter);
// "len:" and the decimal length of the combined argument text.
std::string LengthLine(std::size_t length);
// The text in pieces of at most width characters; none for an empty text.
std::vector<std::string> SplitDisplayLines(std::string_view text, std::size_t width = DisplayLineWidth);
// The four numbers after "Output-test": the flag bit (0 or 256), then the
// input, output and error handles.
std::vector<std::string> HandleLines(const StandardHandles& handles);
// "exitcode:" and the code in signed decimal.
std::string ExitCodeLine(std::uint32_t exitCode);

// The transcript after an append, kept below limit characters. When it would
// reach the limit the oldest text gives way, from the start of a line where
// one begins in the part that stays, so that the newest lines (the linker's
// exit code above all) are always shown.
std::string AppendWithinLimit(std::string_view transcript, std::string_view text, std::size_t limit);

}  // namespace suite::linkwrap
