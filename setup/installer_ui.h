#pragma once
// What the installation asks of the user and the wizard: the wizard
// implements it, the pieces of the installation call it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/message_port.h"
#include "setup/install_choices.h"
#include "setup/overwrite_rule.h"

namespace suite {

// The texts of the overwrite question window, line by line.
struct OverwriteQuestion {
    std::string title;
    std::string overwriteText;
    std::string existingFileLabel;
    std::string existingFile;   // name, size and date of the file on disk
    std::string newFileLabel;
    std::string newFile;        // name, size and date of the entry
    std::string yesText;
    std::string yesAllText;
    std::string noText;
    std::string noAllText;
    std::string cancelText;
};

// ShowMessage (from MessagePort) is a message box with one OK button.
class InstallerUi : public MessagePort {
public:
    virtual OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) = 0;
    // A message box with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
    virtual void AppendProgressLine(const std::string& text) = 0;
    virtual void PlayAsteriskSound() = 0;
    virtual void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder,
                              bool wait) = 0;
    // The free bytes on a drive root for the calling user, asked as the
    // directory page asks them; false when they cannot be asked.
    virtual bool FreeSpaceOf(const std::string& root, std::uint64_t& freeBytes) = 0;
    // Next enabled with the caption that leads on, Back disabled for good.
    virtual void ShowInstallationFinished() = 0;
};

}  // namespace suite
