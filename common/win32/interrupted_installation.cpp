#include "common/win32/interrupted_installation.h"

#include <windows.h>

#include "common/install_journal.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"

namespace suite {

InterruptedInstallationAnswer UndoInterruptedInstallation(const std::string& productName,
                                                          const std::string& messageTitle) {
    if (productName.empty()) return InterruptedInstallationAnswer::GoOn;
    Win32FileSystemPort files;
    Win32FilePort filePort;
    Win32SystemPort system;
    const JournalPorts ports{files, filePort, system};
    const FoundJournal found = FindInstallJournal(productName, ports);
    switch (found.state) {
    case JournalState::None:
    case JournalState::Live: break;
    case JournalState::Complete: UndoInstallJournal(found, ports); break;
    case JournalState::Gone: ForgetRefusedJournal(found, ports); break;
    case JournalState::Refused: {
        const std::string text = ReplaceAll(RefusedJournalText, ProductNamePlaceholder, productName);
        MessageBoxA(nullptr, text.c_str(), messageTitle.c_str(), MB_OK | MB_ICONWARNING);
        ForgetRefusedJournal(found, ports);
        break;
    }
    case JournalState::Interrupted: {
        const std::string question = InterruptedInstallationQuestion(found);
        if (MessageBoxA(nullptr, question.c_str(), messageTitle.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            return InterruptedInstallationAnswer::Stop;
        }
        UndoInstallJournal(found, ports);
        break;
    }
    }
    return InterruptedInstallationAnswer::GoOn;
}

}  // namespace suite
