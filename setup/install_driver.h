#pragma once
// The driver: the installation as small steps between window events, one
// component start, one pack entry or the finishing steps per call, over the
// pieces that do the work: the entry installer, the rollback journal, the
// shortcuts and the uninstall log writer. It is also where a fatal error
// ends the installation. The Win32 side provides the ports.

#include <cstddef>
#include <string>

#include "setup/entry_installer.h"
#include "setup/fatal_error.h"
#include "setup/install_choices.h"
#include "setup/install_context.h"
#include "setup/install_outcome.h"
#include "setup/installation_record.h"
#include "setup/installer_ports.h"
#include "container/pack_reader.h"
#include "setup/rollback_journal.h"
#include "setup/run_state.h"
#include "setup/settings.h"
#include "setup/shortcut_maker.h"
#include "setup/uninstall_log_writer.h"

namespace suite {

class InstallDriver {
public:
    InstallDriver(SetupSettings& settings, RunState& state, const InstallerPorts& ports);
    InstallDriver(const InstallDriver&) = delete;
    InstallDriver& operator=(const InstallDriver&) = delete;

    // The wizard has just shown the installation page; the choices hold
    // from now on.
    void StartInstallation(const InstallChoices& choices);
    // One step: one pack entry, one component start, or the finishing steps.
    void RunInstallStep();
    // The shortcuts the user chose, the uninstall log, the program to run
    // after the installation; then the wizard shows the end.
    void FinishInstallation();
    // Closes an open pack and rolls the installation back.
    void CancelInstallation();
    // Removes the copies of replaced files once they can no longer be
    // needed: at the end of the process.
    void DiscardKeptFiles();

    // True once a fatal error has ended the installation.
    bool Ended() const;
    // How the installation ended (NotStarted until it did).
    const InstallOutcome& Outcome() const { return outcome_; }

    const InstallationRecord& Record() const { return record_; }
    ShortcutMaker& Shortcuts() { return shortcuts_; }

private:
    // Shows the message, rolls the installation back and ends the installer.
    class FatalErrorEnd final : public FatalErrorReport {
    public:
        explicit FatalErrorEnd(InstallDriver& driver) : driver_(driver) {}
        void ReportFatalError(int code, const std::string& path) override;
        bool Ended() const override;

    private:
        InstallDriver& driver_;
        bool ended_ = false;
    };

    void RollbackInstallation();
    // Gives an existing installation folder outside Program Files that others
    // may write the rights of Program Files; the fatal error when it cannot.
    void SecureExistingInstallFolder();
    bool IsInsideProgramFiles(const std::string& folder);
    // Every selected pack the integrity record lists has its length and
    // CRC-32; false (after the fatal-error report) when one has not.
    bool VerifyPacks();
    // A pack that is there but cannot be opened or lacks its magic is a
    // damaged one; false after the fatal-error report.
    bool OpenComponentPack(const std::string& name);

    InstallContext context_;
    FatalErrorEnd fatalErrors_{*this};
    PackReader reader_;
    InstallationRecord record_;
    RollbackJournal journal_;
    EntryInstaller entries_;
    ShortcutMaker shortcuts_;
    UninstallLogWriter logWriter_;
    InstallOutcome outcome_;
    std::size_t nextComponent_ = 0;
    bool packOpen_ = false;
    bool packsVerified_ = false;
};

}  // namespace suite
