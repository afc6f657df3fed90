#pragma once
// The installer's user interface chosen at start-up: the wizard for a run
// that a person clicks through, the unattended answers for a run with a
// mode switch. One driver serves both, so the program holds one of it.

#include "setup/installer_ui.h"

namespace suite {

class SelectedInstallerUi final : public InstallerUi {
public:
    explicit SelectedInstallerUi(InstallerUi& first) : target_(&first) {}
    void Select(InstallerUi& target) { target_ = &target; }

    void ShowMessage(const std::string& title, const std::string& text) override {
        target_->ShowMessage(title, text);
    }
    OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) override { return target_->AskOverwrite(question); }
    bool AskYesNo(const std::string& title, const std::string& text) override { return target_->AskYesNo(title, text); }
    void AppendProgressLine(const std::string& text) override { target_->AppendProgressLine(text); }
    void PlayAsteriskSound() override { target_->PlayAsteriskSound(); }
    void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder,
                      bool wait) override {
        target_->StartProgram(file, parameters, folder, wait);
    }
    bool FreeSpaceOf(const std::string& root, std::uint64_t& freeBytes) override {
        return target_->FreeSpaceOf(root, freeBytes);
    }
    void ShowInstallationFinished() override { target_->ShowInstallationFinished(); }

private:
    InstallerUi* target_;
};

}  // namespace suite
