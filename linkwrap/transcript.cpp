/*
 * Formats the lines of the diagnostic transcript and keeps the transcript within its limit by
 * cutting from the front. The functions hold no state: the caller passes the transcript in and
 * stores the result.
 */
#include "linkwrap/transcript.h"

namespace suite::linkwrap {

std::string ParameterEntry(const std::string& parameter) {
    std::string entry = parameter;
    entry += ParameterSeparator;
    return entry;
}

std::string LengthLine(std::size_t length) { return "len:" + std::to_string(length); }

std::vector<std::string> SplitDisplayLines(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    if (width == 0) return lines;
    // At width 79, 100 characters give pieces of 79 and 21, as substr stops at the end of the
    // text.
    for (std::size_t start = 0; start < text.size(); start += width) {
        lines.emplace_back(text.substr(start, width));
    }
    return lines;
}

std::vector<std::string> HandleLines(const StandardHandles& handles) {
    return {std::to_string(handles.passed ? UseStdHandlesFlag : 0), std::to_string(handles.input),
            std::to_string(handles.output), std::to_string(handles.error)};
}

std::string ExitCodeLine(std::uint32_t exitCode) {
    // The cast makes 0xFFFFFFFF show as -1.
    return "exitcode:" + std::to_string(static_cast<std::int32_t>(exitCode));
}

std::string AppendWithinLimit(std::string_view transcript, std::string_view text, std::size_t limit) {
    if (limit == 0) return std::string();
    // One place is left for the terminating zero: a limit of 64000 allows 63999 characters.
    const std::size_t room = limit - 1;
    std::string result;
    result.reserve(transcript.size() + text.size());
    result.append(transcript);
    result.append(text);
    if (result.size() <= room) return result;

    result.erase(0, result.size() - room);
    const std::size_t lineEnd = result.find('\n');
    // With room for 7, "ab\r\ncd\r\n" is first cut to "b\r\ncd\r\n" and then to "cd\r\n". A line
    // feed in last place is not used, since cutting after it would leave nothing.
    if (lineEnd != std::string::npos && lineEnd + 1 < result.size()) result.erase(0, lineEnd + 1);
    return result;
}

}  // namespace suite::linkwrap
