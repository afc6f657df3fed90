/*
 * Runs an installation in small steps. StartInstallation fills the shared context and starts the
 * journal; after it, each RunInstallStep call takes up one component, installs one entry or closes
 * a finished pack, until no component is left and the shortcuts, the uninstall log and the
 * after-install program follow. The pieces share one context, pack reader and journal. A fatal
 * error goes through FatalErrorEnd, which rolls back on the spot and sets the flag behind Ended,
 * so the code that meets one only has to return.
 */
#include "setup/install_driver.h"

#include <memory>
#include <vector>

#include "common/delete_with_retry.h"
#include "common/directories.h"
#include "common/file_operations.h"
#include "common/install_journal.h"
#include "common/path_names.h"
#include "common/registry.h"
#include "common/text.h"
#include "container/crc32.h"
#include "container/entry_name.h"

namespace suite {

// The entry installer keeps references to the context, reader, journal and error report it is
// given here, so these members must outlive it.
InstallDriver::InstallDriver(SetupSettings& settings, RunState& state, const InstallerPorts& ports)
    : context_{settings, state, ports},
      reader_(ports.files),
      journal_(context_, record_, fatalErrors_),
      entries_(context_, reader_, journal_, fatalErrors_),
      shortcuts_(context_, entries_, journal_, fatalErrors_),
      logWriter_(context_, record_, entries_, journal_, shortcuts_, fatalErrors_) {}

void InstallDriver::StartInstallation(const InstallChoices& choices) {
    SetupSettings& settings = context_.settings;
    RunState& state = context_.state;
    context_.choices = choices;
    outcome_ = InstallOutcome();
    state.directories.installDir = EndingInBackslash(TrimSpaces(choices.folder));

    // Expanded only now because the macros are resolved from state.directories, whose installDir
    // was set just above. The results replace the texts in the settings, so later code uses them
    // without expanding them again.
    settings.afterInstallParameters = context_.Expand(settings.afterInstallParameters);
    settings.afterInstallProgram = context_.Expand(settings.afterInstallProgram);
    settings.uninstallParameters = context_.Expand(settings.uninstallParameters);
    settings.uninstallProgram = context_.Expand(settings.uninstallProgram);

    // A component that cannot be changed keeps the choice of the file.
    for (std::size_t i = 0; i < settings.components.size(); ++i) {
        ComponentEntry& component = settings.components[i];
        // A component beyond the end of the user's list counts as not chosen, since Component
        // returns false for it.
        if (component.changeable != 0) component.selected = choices.Component(i) ? 1 : 0;
    }

    if (settings.createUninstaller != 0) journal_.SaveRegistration(ProductUninstallKey(settings.productName));
    journal_.Start();
    nextComponent_ = 0;
    state.installState = InstallState::NextComponent;
    // Comes last because a failure here reports a fatal error, and the rollback that follows works
    // through the journal, which has been started by then.
    SecureExistingInstallFolder();
}

bool InstallDriver::IsInsideProgramFiles(const std::string& folder) {
    SystemPort& system = context_.ports.system;
    // Both views on a 64-bit system: the key names the 64-bit one as well.
    const std::string views[] = {
        ResolveDirectory(system, DirProgramFiles),
        WithTrailingBackslash(RegistryReadValue(system.Registry(), HkeyLocalMachine, CurrentVersionKey,
                                                ProgramFilesOtherViewValue, "")),
    };
    for (const std::string& view : views) {
        // Both sides are compared with their trailing backslash, so "C:\Program Files Extra\" does
        // not pass as lying inside "C:\Program Files\". A view of three characters or fewer, such
        // as a bare "C:\", is passed over, since it would match every folder on the drive.
        if (view.size() > 3 && StartsWithIgnoringCase(WithTrailingBackslash(folder), view)) return true;
    }
    return false;
}

void InstallDriver::SecureExistingInstallFolder() {
    // A folder made by this run has its rights from its creation on; one
    // that exists keeps what it has, which may let any user replace what is
    // installed there. Outside Program Files, whose rights an administrator
    // may have widened on purpose, it gets the rights of Program Files
    // before anything is written into it.
    FileSystemPort& files = context_.ports.fileSystem;
    const std::string folder = WithoutTrailingBackslash(context_.state.directories.installDir);
    // The folder is left alone when it is unnamed, does not exist yet, lies inside Program Files
    // or is not writable by others. The tests run in this order, so OthersMayWrite is asked only
    // about an existing folder.
    if (folder.empty() || !files.Examine(folder).IsFolder() || IsInsideProgramFiles(folder) ||
        !files.OthersMayWrite(folder)) {
        return;
    }
    if (!files.GiveInstallFolderRights(folder)) {
        fatalErrors_.ReportFatalError(static_cast<int>(PackError::CannotCreate), folder);
    }
}

// Does one piece of work per call and keeps its place in installState and nextComponent_.
// NextComponent leads to Extracting once a pack is open, and Extracting leads back when the pack
// has no further entry. After a fatal error each further call returns at once.
void InstallDriver::RunInstallStep() {
    if (Ended()) return;
    const SetupSettings& settings = context_.settings;
    RunState& state = context_.state;
    InstallerUi& ui = context_.ports.ui;
    if (state.installState == InstallState::NextComponent) {
        if (nextComponent_ >= settings.components.size()) {
            FinishInstallation();
            return;
        }
        // The packs are checked once, before the first component is opened, so a damaged one is
        // found before any entry has been written.
        if (!packsVerified_) {
            packsVerified_ = true;
            if (!VerifyPacks()) return;
        }
        // The index moves on before the selection is looked at: a component that is not selected
        // uses up one step, and during extraction the current component is nextComponent_ - 1.
        const std::size_t index = nextComponent_++;
        const ComponentEntry& component = settings.components[index];
        if (component.selected == 0) return;

        const auto language = static_cast<std::size_t>(state.currentLanguage);
        ui.AppendProgressLine(language < component.name.size() ? component.name[language] : std::string());
        // Packs are named by number from 1, so the component at index 0 is read from "1".
        if (!OpenComponentPack(std::to_string(index + 1))) return;
        // Only a component that runs a program or is extracted to %TEMP% gets a temporary folder.
        // It is entered in the journal before anything is extracted into it. Without one, the
        // closing step below starts no program.
        if (!component.runProgram.empty() || ContainsIgnoringCase(component.destination, "%TEMP%")) {
            state.directories.tempDir = CreateTempDirectory(context_.ports.system, context_.ports.fileSystem);
            if (!state.directories.tempDir.empty() &&
                !journal_.Write(JournalLine({"Temp", state.directories.tempDir}))) {
                return;
            }
        }
        // After the temporary folder, so that "%Temp%" names it.
        state.destinationFolder = context_.Expand(component.destination);
        state.currentOverwriteMode = component.overwriteMode;
        entries_.StartComponent(component.size);
        state.installState = InstallState::Extracting;
        return;
    }
    if (state.installState != InstallState::Extracting) return;

    PackEntry entry;
    if (reader_.NextEntry(entry)) {
        // The two parts are joined as they are, so the destination must bring its own trailing
        // backslash. Up to the check below, the path serves only to name the entry in the report.
        const std::string path = state.destinationFolder + entry.name;
        // A name that could leave the destination folder, or name a device
        // or a stream, comes from a damaged pack.
        if (!IsSafeEntryName(entry.name)) {
            fatalErrors_.ReportFatalError(static_cast<int>(PackError::Corrupted), path);
            return;
        }
        // InstallFile takes the contents from the same reader, which stands at this entry, so it
        // has to run before NextEntry is called again.
        entries_.InstallFile(path, static_cast<std::int32_t>(entry.date), entry.attributes,
                             static_cast<std::int32_t>(entry.size));
        return;
    }

    reader_.ClosePack();
    packOpen_ = false;
    // The held folders are let go before the temporary folder is deleted below, as they may lie
    // inside it.
    entries_.ForgetPreparedFolders();
    const ComponentEntry& component = settings.components[nextComponent_ - 1];
    if (!state.directories.tempDir.empty()) {
        const std::string program = context_.Expand(component.runProgram);
        // An empty program would have the shell open the working folder.
        if (!program.empty()) {
            // Held open while it runs: nobody may change or replace it
            // between its extraction and its start.
            const std::unique_ptr<PortFile> held = context_.ports.files.OpenForReading(program);
            // The file held open is closed at the end of this block, before the deletion below,
            // which it could otherwise hinder.
            ui.StartProgram(program, context_.Expand(component.runParameters), FolderPart(program), true);
        }
        // A program that has just ended may hold its image a moment longer
        // (Wine lets the process go before its files): tried again as a
        // stubborn file is.
        FileSystemPort& files = context_.ports.fileSystem;
        const std::string& folder = state.directories.tempDir;
        DeleteWithRetry(
            context_.ports.clock,
            [&] { return DeleteFolderTree(files, folder) ? DeleteAttempt::Deleted : DeleteAttempt::Failed; },
            [&] { return !files.Examine(folder).Exists(); }, [] {});
        // Cleared only after the last attempt, because folder refers to this same string. The
        // empty value tells the next component that it has no temporary folder yet.
        state.directories.tempDir.clear();
    }
    ui.AppendProgressLine("");
    state.installState = InstallState::NextComponent;
}

// Returns false only after a fatal error has been reported. A pack that does not open passes as
// missing only if the reader does not call it corrupted and the source has no file of that name.
bool InstallDriver::OpenComponentPack(const std::string& name) {
    SetupSource& source = context_.ports.source;
    // A missing pack reads as one without entries: the component installs nothing.
    if (!reader_.OpenPack(source.Open(name))) {
        const PackError error = reader_.LastPackError();
        if (error == PackError::Corrupted || source.Examine(name).IsFile()) {
            fatalErrors_.ReportFatalError(static_cast<int>(error), source.PathOf(name));
            return false;
        }
    }
    // Set for a missing pack too: the component still goes through Extracting, finds no entry and
    // is closed like the others.
    packOpen_ = true;
    return true;
}

// Reads the pack of each selected component listed in the settings from start to end and compares
// its length and CRC-32. Settings without integrity data pass unchecked. A listed pack that is
// missing is an error here, unlike in OpenComponentPack.
bool InstallDriver::VerifyPacks() {
    const SetupSettings& settings = context_.settings;
    if (!settings.hasPackIntegrity) return true;
    std::vector<unsigned char> buffer(64 * 1024);
    for (const PackIntegrity& expected : settings.packIntegrity) {
        // Numbers count from 1, so 3 means index 2; one outside the component list is skipped,
        // which keeps the index below in range.
        if (expected.number < 1 || static_cast<std::size_t>(expected.number) > settings.components.size()) continue;
        if (settings.components[static_cast<std::size_t>(expected.number - 1)].selected == 0) continue;
        const std::string name = std::to_string(expected.number);
        std::uint64_t length = 0;
        std::uint32_t crc = 0;
        std::unique_ptr<PortFile> file = context_.ports.source.Open(name);
        if (file) {
            for (std::size_t got; (got = file->Read(buffer.data(), buffer.size())) != 0;) {
                // The value so far is passed back in, so the result covers the whole file. With
                // full reads, 150000 bytes arrive as 65536, 65536 and 18928.
                crc = Crc32(buffer.data(), got, crc);
                length += got;
            }
        }
        // A read that stops early shows up here as a length that is too short.
        if (!file || length != expected.length || crc != expected.crc) {
            fatalErrors_.ReportFatalError(static_cast<int>(PackError::CrcMismatch), context_.ports.source.PathOf(name));
            return false;
        }
    }
    return true;
}

void InstallDriver::FinishInstallation() {
    const SetupSettings& settings = context_.settings;
    const LanguageTexts& texts = context_.Texts();
    SystemPort& system = context_.ports.system;
    InstallerUi& ui = context_.ports.ui;
    const InstallChoices& choices = context_.choices;
    if (choices.desktop) {
        shortcuts_.InstallShortcuts(texts.desktopOption, ResolveDirectory(system, ShellDesktop),
                                    settings.desktopShortcuts, true);
    }
    if (choices.quickLaunch) {
        shortcuts_.InstallShortcuts(texts.quickLaunchOption, ResolveDirectory(system, DirQuickLaunch),
                                    settings.quickLaunchShortcuts, true);
    }
    if (choices.programGroup) {
        shortcuts_.InstallShortcuts(texts.programGroupOption, shortcuts_.ProgramGroupFolder(),
                                    settings.programGroupShortcuts, false);
    }
    // InstallShortcuts gives no result that is looked at, so an error during the shortcuts is
    // noticed here, before the log is written or a program started.
    if (Ended() || (settings.createUninstaller != 0 && !logWriter_.WriteUninstallLog())) return;
    if (!settings.afterInstallProgram.empty()) {
        ui.StartProgram(settings.afterInstallProgram, settings.afterInstallParameters,
                        FolderPart(settings.afterInstallProgram), true);
    }
    // A forced end from here on leaves the installation as it is.
    if (!journal_.Write(JournalLine({"Complete"}))) return;
    outcome_.end = InstallEnd::Completed;
    ui.ShowInstallationFinished();
    ui.PlayAsteriskSound();
    context_.state.installState = InstallState::Finished;
}

void InstallDriver::CancelInstallation() {
    if (context_.state.installState == InstallState::Extracting && packOpen_) {
        reader_.ClosePack();
        packOpen_ = false;
    }
    RollbackInstallation();
    outcome_.end = InstallEnd::CancelledAndRolledBack;
    // Asked after the rollback, since the list holds what it could not remove or restore; an empty
    // list is what makes the rollback complete.
    outcome_.leftBehind = journal_.FilesLeftBehind();
    outcome_.rollbackComplete = outcome_.leftBehind.empty();
}

void InstallDriver::DiscardKeptFiles() { journal_.Discard(); }

void InstallDriver::RollbackInstallation() {
    entries_.ForgetPreparedFolders();   // their folders may have to go
    journal_.Rollback();
}

bool InstallDriver::Ended() const { return fatalErrors_.Ended(); }

bool InstallDriver::FatalErrorEnd::Ended() const { return ended_; }

// The message comes first, then the rollback, and only then the outcome, whose list of files left
// behind depends on the rollback. All of it happens inside the failing call, so its callers resume
// with the installation already undone. A code without a message, such as 0, changes nothing.
void InstallDriver::FatalErrorEnd::ReportFatalError(int code, const std::string& path) {
    if (FatalErrorMessage(code) == nullptr) return;
    InstallerUi& ui = driver_.context_.ports.ui;
    ui.ShowMessage(driver_.context_.settings.productName, FatalErrorText(code, path));
    driver_.RollbackInstallation();
    ended_ = true;
    InstallOutcome& outcome = driver_.outcome_;
    outcome.end = InstallEnd::Failed;
    outcome.errorCode = code;
    outcome.errorPath = path;
    outcome.leftBehind = driver_.journal_.FilesLeftBehind();
    outcome.rollbackComplete = outcome.leftBehind.empty();
    // The program ends as after a cancellation, once this step returns.
    driver_.context_.state.quitRequest = QuitRequest::Ended;
}

}  // namespace suite
