// The driver: the installation as small steps between window events, one
// component start, one pack entry or the finishing steps per call.

#include <string>

#include "directories.h"
#include "entry_name.h"
#include "file_operations.h"
#include "hex_value.h"
#include "installation.h"
#include "macros.h"

namespace suite {
namespace {

bool ContainsIgnoringCase(const std::string& text, const std::string& word) {
    if (word.size() > text.size()) return false;
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        if (EqualIgnoringCase(text.substr(at, word.size()), word)) return true;
    }
    return false;
}

const LanguageTexts& NoTexts() {
    static const LanguageTexts empty;
    return empty;
}

}  // namespace

Installation::Installation(SetupSettings& settings, RunState& state, const InstallerPorts& ports)
    : settings_(settings), state_(state), ports_(ports), reader_(ports.files) {}

const LanguageTexts& Installation::Texts() const {
    const std::int32_t language = state_.currentLanguage;
    if (language < 0 || static_cast<std::size_t>(language) >= settings_.languages.size()) return NoTexts();
    return settings_.languages[static_cast<std::size_t>(language)];
}

std::string Installation::Expand(const std::string& text) {
    return ExpandMacros(text, ports_.system, state_.directories, Texts().languageName);
}

void Installation::RecordFile(const std::string& path) {
    RecordInstalledFile(record_, path);
    RecordInstalledFile(ownWrites_, path);
}

void Installation::CreateFolders(const std::string& folder) {
    // The folders just created are the first ones of the list.
    const std::size_t created = CreateFolderPath(record_, ports_.fileSystem, folder);
    ownWrites_.createdFolders.insert(ownWrites_.createdFolders.begin(), record_.createdFolders.begin(),
                                     record_.createdFolders.begin() + static_cast<std::ptrdiff_t>(created));
}

void Installation::StartInstallation() {
    std::string folder = TrimSpaces(ports_.ui.DirectoryFieldText());
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    state_.directories.installDir = folder;

    settings_.afterInstallParameters = Expand(settings_.afterInstallParameters);
    settings_.afterInstallProgram = Expand(settings_.afterInstallProgram);
    settings_.uninstallParameters = Expand(settings_.uninstallParameters);
    settings_.uninstallProgram = Expand(settings_.uninstallProgram);

    // A component that cannot be changed keeps the choice of the file.
    for (std::size_t i = 0; i < settings_.components.size(); ++i) {
        ComponentEntry& component = settings_.components[i];
        if (component.changeable != 0) component.selected = ports_.ui.IsComponentChecked(i) ? 1 : 0;
    }

    if (settings_.createUninstaller != 0) SaveRegistration();
    nextComponent_ = 0;
    state_.installState = NextComponent;
}

void Installation::RunInstallStep() {
    if (ended_) return;
    if (state_.installState == NextComponent) {
        if (nextComponent_ >= settings_.components.size()) {
            FinishInstallation();
            return;
        }
        const std::size_t index = nextComponent_++;
        const ComponentEntry& component = settings_.components[index];
        if (component.selected == 0) return;

        const auto language = static_cast<std::size_t>(state_.currentLanguage);
        ports_.ui.AppendProgressLine(language < component.name.size() ? component.name[language] : std::string());
        // A missing or damaged pack reads as one without entries.
        reader_.OpenPack(std::to_string(index + 1));
        packOpen_ = true;
        if (!component.runProgram.empty() || ContainsIgnoringCase(component.destination, "%TEMP%")) {
            state_.directories.tempDir = CreateTempDirectory(ports_.system);
        }
        // After the temporary folder, so that "%Temp%" names it.
        state_.destinationFolder = Expand(component.destination);
        state_.currentOverwriteMode = component.overwriteMode;
        state_.installState = Extracting;
        return;
    }
    if (state_.installState != Extracting) return;

    const std::string name = reader_.ReadPackString();
    if (!name.empty()) {
        const std::uint32_t date = HexValue(reader_.ReadPackString());
        const std::uint32_t attributes = HexValue(reader_.ReadPackString());
        const std::uint32_t size = HexValue(reader_.ReadPackString());
        const std::string path = state_.destinationFolder + name;
        // A name that could leave the destination folder, or name a device
        // or a stream, comes from a damaged pack.
        if (!IsSafeEntryName(name)) {
            ReportFatalError(static_cast<int>(PackError::Corrupted), path);
            return;
        }
        InstallFile(path, static_cast<std::int32_t>(date), attributes, static_cast<std::int32_t>(size));
        return;
    }

    reader_.ClosePack();
    packOpen_ = false;
    const ComponentEntry& component = settings_.components[nextComponent_ - 1];
    if (!state_.directories.tempDir.empty()) {
        const std::string program = Expand(component.runProgram);
        // An empty program would have the shell open the working folder.
        if (!program.empty()) ports_.ui.StartProgram(program, Expand(component.runParameters), FolderPart(program), true);
        DeleteFolderTree(ports_.fileSystem, state_.directories.tempDir);
        state_.directories.tempDir.clear();
    }
    ports_.ui.AppendProgressLine("");
    state_.installState = NextComponent;
}

void Installation::FinishInstallation() {
    const LanguageTexts& texts = Texts();
    InstallerUi& ui = ports_.ui;
    if (ui.IsShortcutOptionChecked(ShortcutOption::Desktop)) {
        ShortcutList(texts.desktopOption, ResolveDirectory(ports_.system, ShellDesktop),
                     settings_.desktopShortcuts, true);
    }
    if (ui.IsShortcutOptionChecked(ShortcutOption::QuickLaunch)) {
        ShortcutList(texts.quickLaunchOption,
                     ResolveDirectory(ports_.system, DirQuickLaunch), settings_.quickLaunchShortcuts, true);
    }
    if (ui.IsShortcutOptionChecked(ShortcutOption::ProgramGroup)) {
        ShortcutList(texts.programGroupOption, ProgramGroupFolder(),
                     settings_.programGroupShortcuts, false);
    }
    if (settings_.createUninstaller != 0) WriteUninstallLog();
    if (!settings_.afterInstallProgram.empty()) {
        ui.StartProgram(settings_.afterInstallProgram, settings_.afterInstallParameters,
                        FolderPart(settings_.afterInstallProgram), true);
    }
    ui.ShowInstallationFinished();
    ui.PlayAsteriskSound();
    state_.installState = Finished;
}

void Installation::CancelInstallation() {
    if (state_.installState == Extracting && packOpen_) {
        reader_.ClosePack();
        packOpen_ = false;
    }
    RollbackInstallation();
}

}  // namespace suite
