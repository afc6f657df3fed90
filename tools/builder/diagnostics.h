#pragma once
// Messages about a setup script, each at the place of the fault:
// "FILE:LINE:COLUMN: error: ..." or "...: warning: ...".

#include <iosfwd>
#include <string>
#include <vector>

namespace suite {

struct SourcePlace {
    std::string file;    // as the user named it
    int line = 0;        // 1-based; 0 when the message concerns the whole file
    int column = 0;
};

enum class Severity { Warning, Error };

struct Diagnostic {
    SourcePlace place;
    Severity severity = Severity::Error;
    std::string message;
};

class Diagnostics {
public:
    void Error(const SourcePlace& place, const std::string& message) { Add(place, Severity::Error, message); }
    void Warning(const SourcePlace& place, const std::string& message) { Add(place, Severity::Warning, message); }

    // Whether the build must stop: an error, or with --werror any message.
    bool Failed(bool warningsAreErrors) const;
    std::size_t ErrorCount() const;
    std::size_t WarningCount() const { return messages_.size() - ErrorCount(); }
    const std::vector<Diagnostic>& messages() const { return messages_; }
    // Prints the messages not printed yet, in the order they were found.
    void PrintNew(std::ostream& out, bool warningsAreErrors);

private:
    void Add(const SourcePlace& place, Severity severity, const std::string& message) {
        messages_.push_back({place, severity, message});
    }
    std::vector<Diagnostic> messages_;
    std::size_t printed_ = 0;
};

std::string FormatDiagnostic(const Diagnostic& d, bool warningsAreErrors);

}  // namespace suite
