#include "start_program.h"

#include <windows.h>
#include <shellapi.h>

#include "unique_handle.h"

namespace suite {

void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder, bool wait) {
    std::string workingFolder = folder;
    if (workingFolder.empty()) {
        const std::size_t slash = file.find_last_of('\\');
        if (slash != std::string::npos) workingFolder = file.substr(0, slash + 1);
    }
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // Failures are not reported: no error box from the shell either.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "Open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = workingFolder.empty() ? nullptr : workingFolder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info)) return;
    UniqueHandle process(info.hProcess);
    if (wait && process) WaitForSingleObject(process.get(), INFINITE);
}

}  // namespace suite
