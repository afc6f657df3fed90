#pragma once
// The installer's process: its parts, made in this order and gone in the
// reverse one, shared by the wizard's run and the unattended one.

#include "common/run_log.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"
#include "setup/folder_source.h"
#include "setup/image_source.h"
#include "setup/install_driver.h"
#include "setup/selected_installer_ui.h"
#include "setup/unattended_run.h"
#include "setup/win32/own_image.h"
#include "setup/win32/win32_shortcut_writer.h"
#include "setup/win32/wizard.h"

namespace suite {

// The unattended answers, with the system's programs and drives, and the
// progress also in the installation page when one shows.
class UnattendedInstallerUi final : public UnattendedUi {
public:
    using UnattendedUi::UnattendedUi;
    void ShowProgressIn(Wizard* window) { window_ = window; }

    void AppendProgressLine(const std::string& text) override;
    void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder,
                      bool wait) override;
    bool FreeSpaceOf(const std::string& root, std::uint64_t& freeBytes) override;

private:
    Wizard* window_ = nullptr;
};

struct SetupParts {
    // The program's own file, judged first: its items, or its folder's.
    OwnImage image;
    const SingleFileDirectory imageDirectory = ReadOwnDirectory(image);
    const ImageItems imageItemsFound = CheckOwnImage(image, imageDirectory);
    Win32SystemPort system;
    Win32MessagePort messages;
    Win32FilePort files;
    Win32FileSystemPort fileSystem;
    Win32ClockPort clock;
    Win32ShortcutWriter shortcuts;
    FolderSource folderItems{files, fileSystem, system};
    ImageSource imageItems{image, imageDirectory, files, fileSystem, image.Path(), image.LastWriteDate()};
    SetupSource& source = imageItemsFound == ImageItems::Carried ? static_cast<SetupSource&>(imageItems)
                                                                  : static_cast<SetupSource&>(folderItems);
    SetupSettings settings;
    RunState state;
    Wizard wizard{settings, state, source};
    RunLog log;
    UnattendedInstallerUi unattended{log, OverwriteAnswer::NoToAll};
    // The wizard unless an unattended run selects its answers.
    SelectedInstallerUi ui{wizard};
    InstallDriver driver{settings, state, InstallerPorts{system, files, fileSystem, clock, ui, shortcuts, source}};
};

// A single file cut short or changed is refused with the fatal error's
// message, naming the program's file, before anything is done; true when
// it is.
bool RefuseDamagedImage(SetupParts& parts, MessagePort& messages);

// Installation steps for about budgetMs, so that a window event waits at
// most that long (plus one step); ends early when the installation page is
// left, the installation ends or the program is to stop.
void RunInstallSteps(SetupParts& parts, double budgetMs);

}  // namespace suite
