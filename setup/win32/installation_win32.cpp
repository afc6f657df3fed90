// The installation's side of the Installer: the wizard's controls, message
// boxes, the question window and the shell behind the installation's ports.

#include <windows.h>

#include <new>

#include "gadgets.h"
#include "installer.h"
#include "overwrite_window.h"

namespace suite {
namespace {

// The shortcut check boxes of the wizard.
constexpr int ProgramGroupBoxId = 14;
constexpr int DesktopBoxId = 15;
constexpr int QuickLaunchBoxId = 16;

// Carries the installation's calls to the wizard's functions. Calls that may keep the installation
// waiting paint the progress list first, because its newest lines could otherwise stay unseen
// until the wait is over.
class WizardUi : public InstallerUi {
public:
    explicit WizardUi(Installer& installer) : installer_(installer) {}

    void ShowMessage(const std::string& title, const std::string& text) override {
        ShowNewestProgress(installer_);
        gadgets::MessageOk(MainWindow(installer_), title, text);
    }
    OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) override {
        ShowNewestProgress(installer_);
        return AskOverwriteQuestion(MainWindow(installer_), question);
    }
    bool AskYesNo(const std::string& title, const std::string& text) override {
        ShowNewestProgress(installer_);
        return gadgets::MessageYesNo(MainWindow(installer_), title, text);
    }
    // The qualification is needed here and in the methods below: the plain name would find the
    // member itself, which hides the function of the namespace.
    void AppendProgressLine(const std::string& text) override { suite::AppendProgressLine(installer_, text); }
    void PlayAsteriskSound() override { suite::PlayAsteriskSound(); }
    void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder,
                      bool wait) override {
        // With wait set, the call below blocks until the program ends, so the list is brought up
        // to date before it.
        ShowNewestProgress(installer_);
        suite::StartProgram(file, parameters, folder, wait);
    }
    std::string DirectoryFieldText() override { return suite::DirectoryFieldText(installer_); }
    bool IsComponentChecked(std::size_t index) override { return suite::IsComponentChecked(installer_, index); }
    bool IsShortcutOptionChecked(ShortcutOption option) override {
        // An option other than Desktop or QuickLaunch reads the program group's box.
        int id = ProgramGroupBoxId;
        if (option == ShortcutOption::Desktop) id = DesktopBoxId;
        if (option == ShortcutOption::QuickLaunch) id = QuickLaunchBoxId;
        HWND box = gadgets::Control(MainWindow(installer_), id);
        // A box that does not exist counts as unchecked, so its shortcuts are not made.
        return box != nullptr && gadgets::IsChecked(box);
    }
    void ShowInstallationFinished() override { suite::ShowInstallationFinished(installer_); }
    // After a fatal error the installer ends at once; the rollback has
    // already removed the copies of replaced files.
    void EndInstaller() override { ExitProcess(0); }

private:
    Installer& installer_;
};

}  // namespace

void StartInstallation(Installer& installer) {
    InstallationState& install = installer.install;
    // The objects are made on the first start and used again on a later one. If memory runs out,
    // installation stays null, and RunInstallStep then sets the state to Finished.
    if (!install.installation) {
        // The driver works through this object, which therefore has to outlive it;
        // InstallationState declares ui before installation, so ui is destroyed after it.
        install.ui.reset(new (std::nothrow) WizardUi(installer));
        if (!install.ui) return;
        const InstallerPorts ports{installer.system, install.files, install.fileSystem, install.clock, *install.ui,
                                   install.shortcuts};
        install.installation.reset(new (std::nothrow) InstallDriver(installer.settings, installer.state, ports));
        if (!install.installation) return;
    }
    install.installation->StartInstallation();
}

void RunInstallStep(Installer& installer) {
    if (installer.install.installation) {
        installer.install.installation->RunInstallStep();
    } else {
        // Nothing was started: there is nothing to step through.
        installer.state.installState = Finished;
    }
}

void CancelInstallation(Installer& installer) {
    // A cancellation before the installation was started has nothing to roll back.
    if (installer.install.installation) installer.install.installation->CancelInstallation();
}

}  // namespace suite
