#pragma once
// The start of Setup and of the uninstaller's confirmation run: an
// installation of the product that was ended by force is undone first, from
// its journal (install_journal.h), once the user agrees.

#include <string>
#include <vector>

namespace suite {

enum class InterruptedInstallationAnswer {
    GoOn,    // nothing was waiting, or it was undone (or refused, with a message)
    Stop,    // the user answered No: the journal waits for a later run
};

// What was asked and done, for the log of an unattended run.
struct InterruptedInstallationOutcome {
    InterruptedInstallationAnswer answer = InterruptedInstallationAnswer::GoOn;
    // The message or the question with its answer and the undoing; none
    // when nothing was to be asked (no journal, or one that goes without a
    // word).
    std::vector<std::string> lines;
    // The journal is a live one: a Setup of the product still runs.
    bool stillRunning = false;
};

// mayAsk false (a run without a person): no message and no question; the
// journal is replayed as after Yes, a refused one let go as after its
// message, and the lines name the message, the question and its answer.
InterruptedInstallationOutcome UndoInterruptedInstallation(const std::string& productName,
                                                           const std::string& messageTitle, bool mayAsk);

// A start without switches: the message and the question are shown.
inline InterruptedInstallationAnswer UndoInterruptedInstallation(const std::string& productName,
                                                                 const std::string& messageTitle) {
    return UndoInterruptedInstallation(productName, messageTitle, true).answer;
}

}  // namespace suite
