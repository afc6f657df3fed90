#include "common/win32/interrupted_installation.h"

#include <windows.h>

#include "common/install_journal.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"

namespace suite {
namespace {

std::string UndoneText(InterruptedInstallation undone) {
    switch (undone) {
    case InterruptedInstallation::None: return "nothing was undone";
    case InterruptedInstallation::Undone: return "undone";
    case InterruptedInstallation::LeftOver: return "undone but for files held open, which stay in its journal";
    }
    return std::string();
}

}  // namespace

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
    case JournalState::None:
    case JournalState::Live: break;
    case JournalState::Complete:
        outcome.lines.push_back("A completed installation's journal: its kept copies " +
                                UndoneText(UndoInstallJournal(found, ports)));
        break;
    case JournalState::Gone:
        ForgetRefusedJournal(found, ports);
        outcome.lines.push_back("A journal's key named nothing to undo: the key is removed");
        break;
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
            break;
        }
        outcome.lines.push_back(mayAsk ? "Answer: Yes" : "Answer: Yes (unattended)");
        outcome.lines.push_back("The interrupted installation: " + UndoneText(UndoInstallJournal(found, ports)));
        break;
    }
    }
    return outcome;
}

}  // namespace suite
