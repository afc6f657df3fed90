/*
 * Counts, prints and formats the collected messages. Treating warnings as errors changes the label
 * and the verdict but not the counts, so PrintNew and Failed need the same flag to agree.
 */
#include "tools/builder/diagnostics.h"

#include <ostream>

namespace suite {

bool Diagnostics::Failed(bool warningsAreErrors) const {
    return ErrorCount() > 0 || (warningsAreErrors && WarningCount() > 0);
}

std::size_t Diagnostics::Count(Severity severity) const {
    std::size_t n = 0;
    for (const Diagnostic& d : messages_) n += d.severity == severity ? 1 : 0;
    return n;
}

void Diagnostics::PrintNew(std::ostream& out, bool warningsAreErrors) {
    // printed_ carries over between calls, so no message is printed twice, and a note passed over
    // while notes are off does not appear later.
    for (; printed_ < messages_.size(); ++printed_) {
        const Diagnostic& d = messages_[printed_];
        if (d.severity != Severity::Note || showNotes_) out << FormatDiagnostic(d, warningsAreErrors) << "\n";
    }
}

std::string FormatDiagnostic(const Diagnostic& d, bool warningsAreErrors) {
    std::string place = d.place.file;
    if (d.place.line > 0) place += ":" + std::to_string(d.place.line) + ":" + std::to_string(d.place.column);
    if (d.severity == Severity::Note) return place + ": note: " + d.message;
    const bool error = d.severity == Severity::Error || warningsAreErrors;
    return place + (error ? ": error: " : ": warning: ") + d.message;
}

std::string Counted(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace suite
