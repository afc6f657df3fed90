#pragma once
// What the removal engine shows and asks, kept for the run's log and exit
// code: every progress line goes to the log as it is shown, every question
// with the answer taken. Without a person (a mode) nobody is asked: a folder
// that still holds files is kept, the answer that loses nothing.

#include <string>

#include "common/run_log.h"
#include "uninstall/removal.h"

namespace suite {

// Its overrides are defined in this header: the product code is built
// without type information, which the tests' checks of each call need.
class RemovalRecord final : public RemovalUi {
public:
    // shown: the removal window's list and questions, null when nothing is
    // shown; log: the run's log, open or not; personAnswers: false under a mode.
    RemovalRecord(RemovalUi* shown, RunLog& log, bool personAnswers)
        : shown_(shown), log_(log), personAnswers_(personAnswers) {}

    bool AskYesNo(const std::string& title, const std::string& text) override {
        log_.Line("Question: " + title + ": " + text);
        const bool yes = personAnswers_ && shown_ != nullptr && shown_->AskYesNo(title, text);
        log_.Line(!personAnswers_ ? NobodyAskedAnswer : yes ? "Answer: Yes" : "Answer: No");
        return yes;
    }
    void AddProgressLine(const std::string& text) override {
        if (shown_ != nullptr) shown_->AddProgressLine(text);
        Logged(text);
    }

    // Something that no progress line names stayed (the registration): it
    // goes to the log with "-- " and makes the removal incomplete.
    void LeftOver(const std::string& what) { Logged(NotRemovedPrefix + what); }

    // ExitDone, or ExitRemovalIncomplete once a line "-- " said what stays.
    int ExitCode() const;

private:
    static constexpr const char* NobodyAskedAnswer = "Answer: No (nobody asked: the folder and what it holds stay)";

    // Every line but the separator, which says nothing in a log.
    void Logged(const std::string& line);

    RemovalUi* shown_;
    RunLog& log_;
    bool personAnswers_;
    bool incomplete_ = false;
};

}  // namespace suite
