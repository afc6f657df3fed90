/*
 * Carries out the wrapper's run: rebuild the arguments, move to the wrapper's folder, take the
 * extra arguments, run the linker and hand back its exit code. In diagnostic mode the same steps
 * are also shown in a window, which pauses once before the linker starts and once after it has
 * ended.
 */
#include "linkwrap/link_wrapper.h"

#include "linkwrap/arguments.h"
#include "linkwrap/extra_arguments.h"

namespace suite::linkwrap {
namespace {

// The first line of the file, which is then deleted, also when it could not
// be opened. An empty file is neither read nor deleted.
std::string TakeExtraArguments(LinkWrapSystem& system, const std::string& path) {
    if (!system.Examine(path).IsFileWithContent()) return std::string();
    std::string line;
    // Whatever a failed read left in the line must not reach the linker's command line.
    if (!system.ReadFirstLine(path, line)) line.clear();
    system.RemoveFile(path);
    return line;
}

}  // namespace

std::uint32_t RunLinkWrap(LinkWrapSystem& system, DiagnosticOutput& diagnostic) {
    const std::string ownDirectory = OwnDirectory(system.ExecutablePath());
    // Shift is sampled once, so every later diagnostic step agrees with whether Open was called.
    const bool diagnosticMode = system.ShiftIsDown();

    std::string argumentLine;
    if (diagnosticMode) diagnostic.Open();
    ParameterReader parameters(system.CommandLine());
    for (;;) {
        const std::string parameter = parameters.Next();
        // The final empty parameter is listed too.
        if (diagnosticMode) diagnostic.AppendText(ParameterEntry(parameter));
        if (parameter.empty()) break;
        AppendParameter(argumentLine, parameter);
    }

    // The linker runs in the wrapper's folder, whatever the caller's is.
    if (!ownDirectory.empty()) system.SetCurrentFolder(ownDirectory);
    // The folder ends in a backslash or is empty; when empty, the bare file name is looked up in
    // the current folder.
    std::string extraArgumentsPath = ownDirectory;
    extraArgumentsPath += ExtraArgumentsFileName;
    const std::string extraArguments = TakeExtraArguments(system, extraArgumentsPath);

    if (diagnosticMode) {
        diagnostic.AppendLine("");
        diagnostic.AppendLine(std::string(BeforeLinkLine));
        const std::string combined = argumentLine + extraArguments;
        // The length covers both argument texts but not the linker's name and blank in front of
        // them.
        diagnostic.AppendLine(LengthLine(combined.size()));
        for (const std::string& line : SplitDisplayLines(combined)) diagnostic.AppendLine(line);
        diagnostic.WaitForContinue();
    }

    // Read back rather than copied from ownDirectory, so the linker gets the folder that is really
    // current even when the change above failed.
    const std::string workingFolder = system.CurrentFolder();
    if (diagnosticMode) {
        diagnostic.AppendLine("");
        diagnostic.AppendLine(std::string(OutputTestLine));
        for (const std::string& line : HandleLines(system.OwnStandardHandles())) diagnostic.AppendLine(line);
    }
    const LinkerResult result = system.RunLinker(LinkerCommandLine(argumentLine, extraArguments), workingFolder);
    const std::uint32_t exitCode =
        result.status == LinkerStatus::Ended ? result.exitCode : LinkerNotStartedExitCode;

    if (diagnosticMode) {
        diagnostic.AppendLine("");
        diagnostic.AppendLine(ExitCodeLine(exitCode));
        diagnostic.WaitForContinue();
        diagnostic.Close();
    }
    return exitCode;
}

}  // namespace suite::linkwrap
