#pragma once
// The wrapper's run from start to end, over the few system operations it
// needs and the diagnostic window's operations, so that the whole sequence
// can be exercised without Windows.

#include <cstdint>
#include <string>

#include "common/path_info.h"
#include "linkwrap/transcript.h"

namespace suite::linkwrap {

// The wrapper's exit code when the linker could not be started, or its exit
// code could not be read: never 0, which the caller would take for a
// successful link. It is the command interpreter's code for a program it
// cannot find.
inline constexpr std::uint32_t LinkerNotStartedExitCode = 9009;

// The diagnostic window. Only used while Shift was held down at start.
class DiagnosticOutput {
public:
    virtual ~DiagnosticOutput() = default;
    virtual void Open() = 0;
    // Adds the text to the transcript, then handles the window events that
    // are already waiting.
    virtual void AppendText(const std::string& text) = 0;
    // Blocks until "continue" or the close box is pressed.
    virtual void WaitForContinue() = 0;
    virtual void Close() = 0;

    void AppendLine(const std::string& text) {
        std::string line = text;
        line += LineEnd;
        AppendText(line);
    }
};

enum class LinkerStatus { Ended, NotStarted, ExitCodeLost };

struct LinkerResult {
    LinkerStatus status = LinkerStatus::NotStarted;
    std::uint32_t exitCode = 0;  // meaningful when Ended
};

class LinkWrapSystem {
public:
    virtual ~LinkWrapSystem() = default;
    virtual std::string CommandLine() = 0;
    virtual std::string ExecutablePath() = 0;
    virtual bool ShiftIsDown() = 0;
    virtual bool SetCurrentFolder(const std::string& folder) = 0;
    // The current folder, empty when it does not fit the usual path buffer.
    virtual std::string CurrentFolder() = 0;
    virtual PathInfo Examine(const std::string& path) = 0;
    // The file's first line (FirstLineReader); false when it cannot be opened.
    virtual bool ReadFirstLine(const std::string& path, std::string& line) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    virtual StandardHandles OwnStandardHandles() = 0;
    // Starts the linker hidden in the working folder (none: the current one),
    // passes the standard handles on when the wrapper was given them, and
    // waits for it to end.
    virtual LinkerResult RunLinker(const std::string& commandLine, const std::string& workingFolder) = 0;
};

// Rebuilds the arguments, appends the first line of "folink.txt" from the
// wrapper's own folder (deleting the file unless it is empty), runs the
// linker, and returns the exit code the wrapper ends with.
std::uint32_t RunLinkWrap(LinkWrapSystem& system, DiagnosticOutput& diagnostic);

}  // namespace suite::linkwrap
