#include "uninstall/win32/run_report.h"

#include <windows.h>

#include "common/exit_codes.h"
#include "common/path_names.h"
#include "common/text.h"
#include "common/win32/folder_security.h"
#include "common/win32/gadgets.h"
#include "common/win32/help_output.h"
#include "common/win32/text_encoding.h"
#include "common/win32/win32_file_port.h"

namespace suite {
namespace {

constexpr const char* MessageTitle = "Uninstall";

}  // namespace

std::string DecimalText(unsigned long value) {
    std::string text;
    AppendDecimal(text, value);
    return text;
}

void RunReport::Message(const std::string& text) {
    log_.Line("Message: " + text);
    if (PersonAnswers(switches_.mode) && !switches_.modeAsked) gadgets::MessageOk(nullptr, MessageTitle, text);
}

bool RunReport::Start(bool removalRun, const std::string& ownPath, bool continued, int& exitCode) {
    const std::string& logPath = switches_.logPath;
    Win32FilePort files;
    if (!logPath.empty() && !(continued ? Continue(logPath) : log_.Open(files, logPath, AnsiToUtf8))) {
        Message("The log " + logPath + " cannot be written.");
        exitCode = End(ExitBadStart);
        return false;
    }
    log_.Value("Command line", GetCommandLineA());
    log_.Value(removalRun ? "Removal run" : "Confirmation run", ownPath);
    if (!switches_.errors.empty()) {
        std::string text = "Wrong command line:";
        for (const std::string& error : switches_.errors) text += "\n" + error;
        Message(text + "\n" + FilePart(ownPath) + " /help lists the switches.");
        exitCode = End(ExitBadStart);
        return false;
    }
    if (switches_.help) {
        ShowHelp(MessageTitle, RemovalHelpText(), switches_.mode != RemovalMode::Silent);
        exitCode = End(ExitDone);
        return false;
    }
    if (switches_.given && !HasAdministratorRights()) {
        Message("The removal needs administrator rights.");
        exitCode = End(ExitNeedsRights);
        return false;
    }
    return true;
}

std::string RunReport::HandOverLog() {
    if (!log_.IsOpen()) return std::string();
    const std::string final = log_.FinalPath();
    log_.Close();
    return final.empty() ? switches_.logPath : final;
}

bool RunReport::Continue(const std::string& path) {
    Win32FilePort files;
    if (!log_.Append(files, path, AnsiToUtf8)) return false;
    const std::string final = log_.FinalPath();
    if (final.empty() || EqualIgnoringCase(final, path)) return true;
    log_.Close();
    return false;
}

int RunReport::End(int exitCode, const char* what) {
    log_.Value(what, DecimalText(static_cast<unsigned long>(exitCode)));
    log_.Close();
    return switches_.given ? exitCode : ExitDone;
}

}  // namespace suite
