/*
 * Counts, formats and prints the collected messages. Printing goes on where the last call stopped,
 * so it can be called after each stage of a build without repeating a message.
 */
#include "tools/builder/diagnostics.h"

#include <ostream>

namespace suite {

bool Diagnostics::Failed(bool warningsAreErrors) const {
    return warningsAreErrors ? !messages_.empty() : ErrorCount() > 0;
}

std::size_t Diagnostics::ErrorCount() const {
    std::size_t n = 0;
    for (const Diagnostic& d : messages_) n += d.severity == Severity::Error ? 1 : 0;
    return n;
}

void Diagnostics::PrintNew(std::ostream& out, bool warningsAreErrors) {
    for (; printed_ < messages_.size(); ++printed_) out << FormatDiagnostic(messages_[printed_], warningsAreErrors) << "\n";
}

std::string FormatDiagnostic(const Diagnostic& d, bool warningsAreErrors) {
    std::string place = d.place.file;
    if (d.place.line > 0) place += ":" + std::to_string(d.place.line) + ":" + std::to_string(d.place.column);
    // With warnings taken as errors the label changes too, in line with what Failed decides; the
    // stored severity stays.
    const bool error = d.severity == Severity::Error || warningsAreErrors;
    return place + (error ? ": error: " : ": warning: ") + d.message;
}

}  // namespace suite
