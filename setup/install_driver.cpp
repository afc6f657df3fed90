// The driver: the installation as small steps between window events, one
// component start, one pack entry or the finishing steps per call.

#include <string>

#include "crc32.h"
#include "directories.h"
#include "entry_name.h"
#include "file_operations.h"
#include "registry.h"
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

void Installation::RecordFile(const std::string& path, bool journaled) {
    if (!journaled && !IsRecorded(ownWrites_, path) && !Journal(JournalLine({"File", path}))) return;
    RecordInstalledFile(record_, path);
    RecordInstalledFile(ownWrites_, path);
}

bool Installation::CreateFolders(const std::string& folder, std::size_t start) {
    if (!JournalMissingFolders(folder, start)) return false;
    // The folders just created are the first ones of the list.
    const std::size_t created = CreateFolderPath(record_, ports_.fileSystem, folder, start);
    const auto begin = record_.createdFolders.begin();
    ownWrites_.createdFolders.insert(ownWrites_.createdFolders.begin(), begin,
                                     begin + static_cast<std::ptrdiff_t>(created));
    // The installation folder, and each folder made above it, is not left
    // open to every user as a folder outside Program Files would be.
    const std::string installFolder = state_.directories.installDir;
    for (std::size_t i = 0; i < created; ++i) {
        const std::string made = record_.createdFolders[i] + "\\";
        if (made.size() > installFolder.size() || !EqualIgnoringCase(installFolder.substr(0, made.size()), made)) continue;
        if (!ports_.fileSystem.GiveInstallFolderRights(record_.createdFolders[i])) {
            ReportFatalError(static_cast<int>(PackError::CannotCreate), record_.createdFolders[i]);
            return false;
        }
    }
    return true;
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
    StartJournal();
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
        if (!packsVerified_) {
            packsVerified_ = true;
            if (!VerifyPacks()) return;
        }
        const std::size_t index = nextComponent_++;
        const ComponentEntry& component = settings_.components[index];
        if (component.selected == 0) return;

        const auto language = static_cast<std::size_t>(state_.currentLanguage);
        ports_.ui.AppendProgressLine(language < component.name.size() ? component.name[language] : std::string());
        if (!OpenComponentPack(std::to_string(index + 1))) return;
        if (!component.runProgram.empty() || ContainsIgnoringCase(component.destination, "%TEMP%")) {
            state_.directories.tempDir = CreatePrivateTempFolder();
            if (!state_.directories.tempDir.empty() && !Journal(JournalLine({"Temp", state_.directories.tempDir}))) return;
        }
        // After the temporary folder, so that "%Temp%" names it.
        state_.destinationFolder = Expand(component.destination);
        state_.currentOverwriteMode = component.overwriteMode;
        state_.installState = Extracting;
        return;
    }
    if (state_.installState != Extracting) return;

    PackEntry entry;
    if (reader_.NextEntry(entry)) {
        const std::string path = state_.destinationFolder + entry.name;
        // A name that could leave the destination folder, or name a device
        // or a stream, comes from a damaged pack.
        if (!IsSafeEntryName(entry.name)) {
            ReportFatalError(static_cast<int>(PackError::Corrupted), path);
            return;
        }
        InstallFile(path, static_cast<std::int32_t>(entry.date), entry.attributes, static_cast<std::int32_t>(entry.size));
        return;
    }

    reader_.ClosePack();
    packOpen_ = false;
    ForgetPreparedFolders();
    const ComponentEntry& component = settings_.components[nextComponent_ - 1];
    if (!state_.directories.tempDir.empty()) {
        const std::string program = Expand(component.runProgram);
        // An empty program would have the shell open the working folder.
        if (!program.empty()) {
            // Held open while it runs: nobody may change or replace it
            // between its extraction and its start.
            const std::unique_ptr<PortFile> held = ports_.files.OpenForReading(program);
            ports_.ui.StartProgram(program, Expand(component.runParameters), FolderPart(program), true);
        }
        DeleteFolderTree(ports_.fileSystem, state_.directories.tempDir);
        state_.directories.tempDir.clear();
    }
    ports_.ui.AppendProgressLine("");
    state_.installState = NextComponent;
}

void Installation::StartJournal() {
    if (journal_) return;
    if (keepFolder_.empty()) keepFolder_ = CreatePrivateTempFolder();
    if (keepFolder_.empty()) return;
    journalPath_ = keepFolder_ + JournalFileName;
    journal_ = ports_.files.CreateHeld(journalPath_);
    RegistryPort& registry = ports_.system.Registry();
    // Written straight through the port: a machine that will not take the
    // key shows no error box for it here.
    PortKey key(registry, journal_ ? registry.CreateKey(HkeyLocalMachine, InstallJournalKeyPath(settings_.productName))
                                   : RegHandle{});
    const std::string& product = settings_.productName;
    if (!key || !registry.SetValue(key.get(), JournalPathValue, RegString, journalPath_.c_str(),
                                   static_cast<std::uint32_t>(journalPath_.size() + 1)) ||
        !registry.SetValue(key.get(), JournalProductValue, RegString, product.c_str(),
                           static_cast<std::uint32_t>(product.size() + 1))) {
        journal_.reset();
        ports_.fileSystem.RemoveFile(journalPath_);
        journalPath_.clear();
        return;
    }
    std::string header = std::string(JournalFirstLine) + "\r\n" + JournalLine({"Product", product});
    if (registrationSaved_) header += JournalKeyLine(savedRegistration_);
    Journal(header);
}

bool Installation::Journal(const std::string& line) {
    if (!journal_) return true;
    // Written at once, a line survives a killed process. On the disk it
    // must be before the change for a kept copy, a key and the end, so that
    // a power loss cannot lose what must be put back; a file or folder that
    // a power loss keeps out of the journal stays as debris at worst, so
    // those lines reach the disk together, a flush at most every 200 ms
    // rather than one per file.
    constexpr std::uint32_t FlushIntervalMs = 200;
    const bool mayWait = line.compare(0, 5, "File\t") == 0 || line.compare(0, 7, "Folder\t") == 0;
    const std::uint32_t now = ports_.clock.Milliseconds();
    const bool flush = !mayWait || now - lastFlushMs_ >= FlushIntervalMs;
    if (journal_->Write(reinterpret_cast<const unsigned char*>(line.data()), line.size()) == line.size() &&
        (!flush || journal_->Flush())) {
        if (flush) lastFlushMs_ = now;
        return true;
    }
    journal_.reset();
    ReportFatalError(static_cast<int>(PackError::CannotCreate), journalPath_);
    return false;
}

bool Installation::JournalMissingFolders(const std::string& folder, std::size_t start) {
    if (!journal_) return true;
    // The folders CreateFolderPath is about to make.
    for (std::size_t at = folder.find('\\', start < 1 ? 1 : start); at != std::string::npos;
         at = folder.find('\\', at + 1)) {
        const std::string prefix = folder.substr(0, at);
        if (prefix.empty() || prefix.back() == ':') continue;
        if (ports_.fileSystem.FileSize(prefix) == PathMissing && !Journal(JournalLine({"Folder", prefix}))) return false;
    }
    return true;
}

void Installation::CloseJournal() {
    RegistryPort& registry = ports_.system.Registry();
    for (KeptFile& kept : kept_) kept.held.reset();
    if (!journal_) {
        if (!keepFolder_.empty()) DeleteFolderTree(ports_.fileSystem, keepFolder_);
        // A journal that failed to be written is no journal to replay.
        if (!journalPath_.empty()) {
            RegistryDeleteKeyTreeAndEmptyParents(registry, HkeyLocalMachine,
                                                 InstallJournalKeyPath(settings_.productName), SuiteRegistryKey);
        }
        journalPath_.clear();
        return;
    }
    if (leftOver_.empty()) {
        journal_.reset();
        DeleteFolderTree(ports_.fileSystem, keepFolder_);
        RegistryDeleteKeyTreeAndEmptyParents(registry, HkeyLocalMachine, InstallJournalKeyPath(settings_.productName),
                                             SuiteRegistryKey);
        journalPath_.clear();
        return;
    }
    // Only what another program held open through the whole rollback stays.
    InstallJournal rest;
    rest.productName = settings_.productName;
    rest.files = leftOver_;
    rest.removalAtRestart = true;
    const std::string bytes = FormatInstallJournal(rest);
    journal_.reset();
    for (const KeptFile& kept : kept_) ports_.fileSystem.RemoveFile(kept.copy);
    if (std::unique_ptr<PortFile> out = ports_.files.CreateForWriting(journalPath_)) {
        out->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        out->Flush();
    }
    journalPath_.clear();
}

std::string Installation::PackPath(const std::string& name) {
    return WithTrailingBackslash(ports_.system.CurrentDirectory()) + name;
}

bool Installation::OpenComponentPack(const std::string& name) {
    // A missing pack reads as one without entries: the component installs nothing.
    if (!reader_.OpenPack(name)) {
        const PackError error = reader_.LastPackError();
        if (error == PackError::Corrupted || ports_.fileSystem.FileSize(name) >= 0) {
            ReportFatalError(static_cast<int>(error), PackPath(name));
            return false;
        }
    }
    packOpen_ = true;
    return true;
}

bool Installation::VerifyPacks() {
    if (!settings_.hasPackIntegrity) return true;
    std::vector<unsigned char> buffer(64 * 1024);
    for (const PackIntegrity& expected : settings_.packIntegrity) {
        if (expected.number < 1 || static_cast<std::size_t>(expected.number) > settings_.components.size()) continue;
        if (settings_.components[static_cast<std::size_t>(expected.number - 1)].selected == 0) continue;
        const std::string name = std::to_string(expected.number);
        std::uint64_t length = 0;
        std::uint32_t crc = 0;
        std::unique_ptr<PortFile> file = ports_.files.OpenForReading(name);
        if (file) {
            for (std::size_t got; (got = file->Read(buffer.data(), buffer.size())) != 0;) {
                crc = Crc32(buffer.data(), got, crc);
                length += got;
            }
        }
        if (!file || length != expected.length || crc != expected.crc) {
            ReportFatalError(static_cast<int>(PackError::CrcMismatch), PackPath(name));
            return false;
        }
    }
    return true;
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
    if (ended_ || (settings_.createUninstaller != 0 && !WriteUninstallLog())) return;
    if (!settings_.afterInstallProgram.empty()) {
        ui.StartProgram(settings_.afterInstallProgram, settings_.afterInstallParameters,
                        FolderPart(settings_.afterInstallProgram), true);
    }
    // A forced end from here on leaves the installation as it is.
    if (!Journal(JournalLine({"Complete"}))) return;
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
