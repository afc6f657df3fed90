#pragma once
// Messages about a setup script, each at the place of the fault:
// "FILE:LINE:COLUMN: error: ...", "...: warning: ..." or, shown only when
// asked for, "...: note: ..." about what a build did unasked.

#include <iosfwd>
#include <string>
#include <vector>

namespace suite {

struct SourcePlace {
    std::string file;    // as the user named it
    int line = 0;        // 1-based; 0 when the message concerns the whole file
    int column = 0;
};

enum class Severity { Note, Warning, Error };

struct Diagnostic {
    SourcePlace place;
    Severity severity = Severity::Error;
    std::string message;
};

class Diagnostics {
public:
    void Error(const SourcePlace& place, const std::string& message) { Add(place, Severity::Error, message); }
    void Warning(const SourcePlace& place, const std::string& message) { Add(place, Severity::Warning, message); }
    void Note(const SourcePlace& place, const std::string& message) { Add(place, Severity::Note, message); }
    // Notes are printed only when shown (-v); they never fail a build.
    void ShowNotes(bool show) { showNotes_ = show; }

    // Whether the build must stop: an error, or with --werror any message.
    bool Failed(bool warningsAreErrors) const;
    std::size_t ErrorCount() const { return Count(Severity::Error); }
    std::size_t WarningCount() const { return Count(Severity::Warning); }
    const std::vector<Diagnostic>& messages() const { return messages_; }
    // Prints the messages not printed yet, in the order they were found.
    void PrintNew(std::ostream& out, bool warningsAreErrors);

private:
    std::size_t Count(Severity severity) const;
    void Add(const SourcePlace& place, Severity severity, const std::string& message) {
        messages_.push_back({place, severity, message});
    }
    std::vector<Diagnostic> messages_;
    std::size_t printed_ = 0;
    bool showNotes_ = false;
};

std::string FormatDiagnostic(const Diagnostic& d, bool warningsAreErrors);

// "1 file", "2 files": a count with its noun, in the plural unless it is one.
std::string Counted(std::size_t count, const std::string& noun);

}  // namespace suite
