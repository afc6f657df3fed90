#include "setup/win32/start_program.h"

#include <windows.h>

#include "common/path_names.h"
#include "common/win32/shell_open.h"

namespace suite {

void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder, bool wait) {
    ShellOpenOptions options;
    options.parameters = parameters;
    options.folder = folder.empty() ? FolderPart(file) : folder;
    // Failures are not reported: no error box from the shell either.
    const ShellOpenResult opened = ShellOpen(file, options);
    if (wait && opened.process) WaitForSingleObject(opened.process.get(), INFINITE);
}

}  // namespace suite
