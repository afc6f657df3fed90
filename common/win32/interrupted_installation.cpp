#include "common/win32/interrupted_installation.h"

#include <windows.h>

#include "common/install_journal.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"

namespace suite {

InterruptedInstallationOutcome UndoInterruptedInstallation(const std::string& productName,
                                                           const std::string& messageTitle, bool mayAsk) {
    InterruptedInstallationOutcome outcome;
    if (productName.empty()) return outcome;
    Win32FileSystemPort files;
    Win32FilePort filePort;
    Win32SystemPort system;
    const JournalPorts ports{files, filePort, system};
    const FoundJournal found = FindInstallJournal(productName, ports);
    switch (found.state) {
    case JournalState::None: break;
    case JournalState::Live: outcome.stillRunning = true; break;
    case JournalState::Complete: UndoInstallJournal(found, ports); break;
    case JournalState::Gone: ForgetRefusedJournal(found, ports); break;
    case JournalState::Refused: {
        const std::string text = ReplaceAll(RefusedJournalText, ProductNamePlaceholder, productName);
        if (mayAsk) MessageBoxA(nullptr, text.c_str(), messageTitle.c_str(), MB_OK | MB_ICONWARNING);
        outcome.lines.push_back("Message: " + text);
        ForgetRefusedJournal(found, ports);
        break;
    }
    case JournalState::Interrupted: {
        const std::string question = InterruptedInstallationQuestion(found);
        outcome.lines.push_back("Question: " + question);
        if (mayAsk &&
            MessageBoxA(nullptr, question.c_str(), messageTitle.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            outcome.lines.push_back("Answer: No; the journal waits for a later run");
            outcome.answer = InterruptedInstallationAnswer::Stop;
            return outcome;
        }
        outcome.lines.push_back(mayAsk ? "Answer: Yes" : "Answer: Yes (unattended)");
        outcome.lines.push_back(UndoInstallJournal(found, ports) == InterruptedInstallation::LeftOver
                                    ? "The interrupted installation: undone but for files held open, which stay in "
                                      "its journal"
                                    : "The interrupted installation: undone");
        break;
    }
    }
    return outcome;
}

}  // namespace suite
