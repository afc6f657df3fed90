#include "start_program.h"

#include <windows.h>

#include "shell_open.h"

namespace suite {

void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder, bool wait) {
    std::string workingFolder = folder;
    if (workingFolder.empty()) {
        const std::size_t slash = file.find_last_of('\\');
        if (slash != std::string::npos) workingFolder = file.substr(0, slash + 1);
    }
    ShellOpenOptions options;
    options.parameters = parameters;
    options.folder = workingFolder;
    // Failures are not reported: no error box from the shell either.
    const ShellOpenResult opened = ShellOpen(file, options);
    if (wait && opened.process) WaitForSingleObject(opened.process.get(), INFINITE);
}

}  // namespace suite
