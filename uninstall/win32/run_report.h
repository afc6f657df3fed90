#pragma once
// What a run of the uninstaller tells its caller: each message in a message
// box for a person and in the run's log ("/log"), and its end as the exit
// code when a switch was given (0 without, as always).

#include <string>

#include "common/run_log.h"
#include "uninstall/removal_switches.h"

namespace suite {

class RunReport {
public:
    explicit RunReport(const RemovalSwitches& switches) : switches_(switches) {}

    RunLog& Log() { return log_; }

    void Message(const std::string& text);

    // The checks before anything is done: the log, the switches, "/help" and
    // the rights. continued: the log is the one the confirmation run began.
    // False, with the exit code, when the run ends here.
    bool Start(bool removalRun, const std::string& ownPath, bool continued, int& exitCode);

    // Lets go of the log for the removal run: the path to go on with, in
    // the form the system reached it by, so that a link put on the way since
    // leads elsewhere and is refused. "" without a log.
    std::string HandOverLog();

    // Goes on with the log handed over; false when it is not that file.
    bool Continue(const std::string& path);

    // The exit code in the log, which then ends; what the program returns.
    int End(int exitCode, const char* what = "Exit code");

private:
    const RemovalSwitches& switches_;
    RunLog log_;
};

// A number in decimal digits, for the log.
std::string DecimalText(unsigned long value);

}  // namespace suite
