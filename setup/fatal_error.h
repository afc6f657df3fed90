#pragma once
// The fatal-error report: its texts by pack error code, and the seam through
// which a piece of the installation reports the error that ends it.

#include <string>

namespace suite {

// The fatal-error report's message for a pack error code; null for 0.
const char* FatalErrorMessage(int code);
// "Fatal Error!", the message, the path and "Install aborted.", each line
// break a single LF.
std::string FatalErrorText(int code, const std::string& path);

class FatalErrorReport {
public:
    // Shows the message for code with the path, rolls the installation back
    // and ends the installer; does nothing for a code without a message.
    virtual void ReportFatalError(int code, const std::string& path) = 0;
    // True once a fatal error has ended the installation: nothing more is done.
    virtual bool Ended() const = 0;

protected:
    ~FatalErrorReport() = default;
};

}  // namespace suite
