// The finishing steps: shortcuts, the uninstaller copy, its registration and
// the uninstall log.

#include <string>

#include "directories.h"
#include "file_operations.h"
#include "installation.h"
#include "log_digest.h"
#include "registry.h"
#include "uninstall_log.h"

namespace suite {
namespace {

// The fatal-error report's code for a file that is not there.
constexpr int FileMissingError = 6;
// How a message names a key under HKEY_LOCAL_MACHINE.
constexpr const char* RegistryRootName = "HKEY_LOCAL_MACHINE\\";

// What follows "UnInstall" in a log's stem, read as a number: leading
// spaces, an optional sign, the digits up to the first other character,
// kept in 32 bits.
std::int64_t StemNumber(const std::string& stem) {
    // The stem alone, or anything no longer than it, counts as number 0, so a plain
    // "UnInstall.inf" already uses up 0 and the next free number is 1.
    const std::size_t stemLength = std::string(UninstallerStem).size();
    if (stem.size() <= stemLength) return 0;
    std::size_t i = stemLength;
    while (i < stem.size() && stem[i] == ' ') ++i;
    bool negative = false;
    if (i < stem.size() && (stem[i] == '+' || stem[i] == '-')) negative = stem[i++] == '-';
    // Unsigned, so that a very long run of digits wraps around instead of overflowing.
    // "4294967295" ends as -1 after the cast, and FindUninstallerNames passes over negative
    // numbers.
    std::uint32_t value = 0;
    for (; i < stem.size() && stem[i] >= '0' && stem[i] <= '9'; ++i) value = value * 10u + (stem[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

// A line break inside a header value would shift every later line of the
// log, so that the uninstaller took texts for its program and its file list;
// such a character is written as a space.
std::string OneLine(std::string value) {
    // One character for one, so the length stays. A name read back from a log has to be compared
    // with the OneLine form of the product name, since that is what was written.
    for (char& c : value) {
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    }
    return value;
}

}  // namespace

std::string ShortcutFileName(const std::string& name) {
    // Only the text after the last dot decides: "Tool.lnk" stays as it is, while "Tool 1.2"
    // becomes "Tool 1.2.LNK". A name that ends in a dot yields an empty extension and gets the
    // suffix too.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && EqualIgnoringCase(name.substr(dot + 1), "LNK")) return name;
    return name + ".LNK";
}

UninstallerNames FindUninstallerNames(FileSystemPort& fileSystem, FilePort& files, const std::string& installFolder,
                                      const std::string& productName) {
    // 0 means that no numbered log was seen. 64 bits leave room for one more than the largest
    // 32-bit number.
    std::int64_t next = 0;
    std::string found;
    std::vector<FolderEntry> entries;
    fileSystem.ListFolder(installFolder + UninstallerStem + "*.inf", entries);
    for (const FolderEntry& entry : entries) {
        // Names shorter than ".inf" are passed over, because the length taken off below would
        // otherwise go below zero.
        if (entry.isFolder || entry.name.size() < 4) continue;
        const std::string stem = entry.name.substr(0, entry.name.size() - 4);
        const std::int64_t n = StemNumber(stem);
        // Gaps are not filled: with "UnInstall.inf" and "UnInstall3.inf" the next number is 4. The
        // number counts before the log is read, so a log that cannot be read still keeps its name
        // from being reused.
        if (n >= next) next = n + 1;
        std::string bytes;
        if (ReadWholePortFile(files, installFolder + entry.name, MaxLogBytes, bytes)) {
            LogLineReader lines(bytes);
            // No break after a match: when several logs carry the product's name, the last one
            // listed wins.
            if (lines.NextLine() == OneLine(productName)) found = stem;
        }
    }
    UninstallerNames names;
    names.productsOwn = found;
    names.nextFree = next != 0 ? UninstallerStem + std::to_string(next) : std::string(UninstallerStem);
    return names;
}

std::string ChooseUninstallerName(FileSystemPort& fileSystem, FilePort& files, const std::string& installFolder,
                                  const std::string& productName) {
    const UninstallerNames names = FindUninstallerNames(fileSystem, files, installFolder, productName);
    // Goes by the product name in the log alone; the check that the log really belongs to the
    // product is made in WriteUninstallLog.
    return names.productsOwn.empty() ? names.nextFree : names.productsOwn;
}

// ---- Shortcuts -------------------------------------------------------------

std::string Installation::ProgramGroupFolder() {
    // The closing backslash is needed, since InstallShortcut appends the link's file name
    // directly.
    return ResolveDirectory(ports_.system, ShellPrograms) + settings_.productName + "\\";
}

void Installation::ShortcutList(const std::string& label, const std::string& folder,
                                const std::vector<ShortcutEntry>& list, bool emptyLineAfter) {
    ports_.ui.AppendProgressLine(label);
    const auto language = static_cast<std::size_t>(state_.currentLanguage);
    for (const ShortcutEntry& entry : list) {
        // InstallShortcut can end in a fatal error and a rollback. Going on would write links that
        // the finished rollback no longer removes.
        if (ended_) return;
        InstallShortcut(entry.target, folder, language < entry.name.size() ? entry.name[language] : std::string(),
                        entry.iconFile, entry.iconNumber);
    }
    if (emptyLineAfter) ports_.ui.AppendProgressLine("");
}

void Installation::InstallShortcut(const std::string& target, const std::string& folder, const std::string& name,
                                   const std::string& iconFile, std::int32_t iconNumber) {
    const std::string expandedTarget = Expand(target);
    std::string icon = expandedTarget;
    // Icon numbers count from 1 here and from 0 in the link, so the default takes the target's
    // first icon, and an iconNumber of 3 becomes index 2.
    std::int32_t number = 1;
    if (!iconFile.empty()) {
        icon = Expand(iconFile);
        number = iconNumber;
    }
    // Skipped without a report, and before any folder is made or anything is recorded, so there is
    // nothing to undo.
    if (ports_.fileSystem.FileSize(expandedTarget) < 1) return;   // missing, a folder, or empty

    const std::string linkFile = folder + ShortcutFileName(name);
    // The shell's folders are the user's and may well be links; the product's
    // program group inside them is ours.
    const std::string programs = ResolveDirectory(ports_.system, ShellPrograms);
    // Strictly longer, so the shell's programs folder itself does not count as inside. In that
    // case, as for any other folder, the folder given is the base and only the link file below it
    // is checked.
    const bool inPrograms = programs.size() > 1 && folder.size() > programs.size() &&
                            EqualIgnoringCase(folder.substr(0, programs.size()), programs);
    // The link check comes first, because making folders would already follow a planted link.
    if (!RefuseLink(linkFile, inPrograms ? programs : folder) || !CreateFolders(folder)) return;
    // Must come before RecordFile: KeepAside takes a recorded path for this run's own work and
    // would keep no copy of the earlier link.
    if (!KeepAside(linkFile)) return;
    RecordFile(linkFile);

    ShortcutFile shortcut;
    shortcut.target = expandedTarget;
    shortcut.linkFile = linkFile;
    shortcut.workingFolder = FolderPart(expandedTarget);
    shortcut.showCommand = 1;
    shortcut.hotkey = 0;
    shortcut.iconFile = icon;
    shortcut.iconIndex = number - 1;
    ports_.shortcuts.WriteShortcutFile(shortcut);
    ports_.ui.AppendProgressLine(linkFile);
}

// ---- The uninstall log -------------------------------------------------------

bool Installation::IsOwnEarlierLog(const std::string& logPath, const std::string& uninstallString) {
    std::string bytes;
    if (!ReadWholePortFile(ports_.files, logPath, MaxLogBytes, bytes)) return false;
    RegistryPort& registry = ports_.system.Registry();
    // A stored digest settles the matter either way. Only when none is stored does the older
    // evidence below count, so a changed log cannot pass by way of the registration.
    switch (CheckLogDigest(registry, ports_.fileSystem.FullLongPath(logPath), bytes)) {
    case LogDigestCheck::Matches: return true;
    case LogDigestCheck::Differs: return false;
    case LogDigestCheck::NotStored: break;
    }
    // A log written before digests existed: ours when the product's
    // registration, as it was before this run, names its uninstaller.
    if (!registrationSaved_ || !savedRegistration_.existed) return false;
    for (const SavedRegistryValue& value : savedRegistration_.values) {
        if (!EqualIgnoringCase(value.name, UninstallStringValue)) continue;
        // The saved value is raw bytes and may carry its closing zero characters, which would make
        // the comparison fail.
        std::string text = value.bytes;
        while (!text.empty() && text.back() == '\0') text.pop_back();
        return EqualIgnoringCase(text, uninstallString);
    }
    return false;
}

void Installation::MergeEarlierLog(const std::string& logPath) {
    std::string bytes;
    if (!ReadWholePortFile(ports_.files, logPath, MaxLogBytes, bytes)) return;
    const UninstallLog earlier = ParseUninstallLog(bytes, true);
    if (earlier.productName != OneLine(settings_.productName)) return;
    // What this run's own settings say takes precedence; the earlier log only fills in what they
    // leave empty.
    if (settings_.uninstallProgram.empty()) settings_.uninstallProgram = earlier.uninstallProgram;
    if (settings_.uninstallParameters.empty()) settings_.uninstallParameters = earlier.uninstallParameters;
    // Into record_ only, not into ownWrites_: the rollback deletes what ownWrites_ lists, and
    // files of an earlier installation have to survive it.
    for (const std::string& file : earlier.files) RecordInstalledFile(record_, file);
    // The earlier folders keep their order, as one block behind the newest
    // folder of this run.
    auto& folders = record_.createdFolders;
    // With this run's folders B, A and the earlier X, Y the result is B, X, Y, A; with none from
    // this run it is X, Y.
    std::size_t at = folders.empty() ? 0 : 1;
    for (const std::string& folder : earlier.folders) {
        folders.insert(folders.begin() + static_cast<std::ptrdiff_t>(at), folder);
        ++at;
    }
}

bool Installation::WriteUninstallLog() {
    if (settings_.createUninstaller == 0) return true;
    const std::string& installFolder = state_.directories.installDir;
    const std::string& product = settings_.productName;
    const LanguageTexts& texts = Texts();
    FileSystemPort& fileSystem = ports_.fileSystem;
    // A log of this product's name is merged only when it is this
    // product's: anyone who could write the folder could have planted it.
    const UninstallerNames names = FindUninstallerNames(fileSystem, ports_.files, installFolder, product);
    // A log that bears the product's name but fails the ownership check is left untouched, and
    // this run takes a fresh number beside it.
    std::string base = names.nextFree;
    bool merge = false;
    if (!names.productsOwn.empty()) {
        merge = IsOwnEarlierLog(installFolder + names.productsOwn + ".inf",
                                "\"" + installFolder + names.productsOwn + ".EXE\"");
        if (merge) base = names.productsOwn;
    }

    // A registration that pointed at a missing or cut uninstaller could
    // never be removed again: every write here is checked.
    const std::string uninstaller = installFolder + base + ".exe";
    const std::int64_t programSize = fileSystem.FileSize(UninstallerProgram);
    if (programSize < 0) {
        ReportFatalError(FileMissingError, PackPath(UninstallerProgram));
        return false;
    }
    // The earlier uninstaller is kept aside before it is recorded, and recorded before it is
    // overwritten, so that a failed copy can be both removed and replaced by its earlier self.
    if (!RefuseLink(uninstaller) || !KeepAside(uninstaller)) return false;
    RecordFile(uninstaller);
    // The size is compared as well, so a copy that reports success but came out short still ends
    // the installation.
    if (!fileSystem.CopyFileOver(UninstallerProgram, uninstaller) || fileSystem.FileSize(uninstaller) != programSize) {
        ReportFatalError(static_cast<int>(PackError::CannotCreate), uninstaller);
        return false;
    }

    if (ports_.ui.IsShortcutOptionChecked(ShortcutOption::ProgramGroup)) {
        // Left unexpanded, since InstallShortcut expands both the target and the icon file. The
        // uninstaller is its own icon file.
        const std::string target = "%install%\\" + base + ".exe";
        InstallShortcut(target, ProgramGroupFolder(), ReplaceAll(texts.uninstallShortcutName, ProductNamePlaceholder, product),
                        target, 1);
        // InstallShortcut returns nothing; a fatal error inside it shows only in ended_.
        if (ended_) return false;
    }

    RegistryPort& registry = ports_.system.Registry();
    const std::string key = UninstallKey();
    const std::string uninstallString = "\"" + installFolder + base + ".EXE\"";
    RegistryStoreValue(registry, ports_.ui, HkeyLocalMachine, key, DisplayNameValue, product, RegString, "");
    RegistryStoreValue(registry, ports_.ui, HkeyLocalMachine, key, UninstallStringValue, uninstallString, RegString, "");
    if (!VerifyRegistration(uninstallString)) return false;

    const std::string logPath = installFolder + base + ".inf";
    // The earlier log has to be read before CreateForWriting replaces it, and merged before the
    // lists are copied into the new log.
    if (merge) MergeEarlierLog(logPath);

    if (!RefuseLink(logPath) || !KeepAside(logPath)) return false;
    RecordFile(logPath);
    std::unique_ptr<PortFile> out = ports_.files.CreateForWriting(logPath);
    if (!out) {
        ReportFatalError(static_cast<int>(PackError::CannotCreate), logPath);
        return false;
    }

    UninstallLog log;
    log.productName = OneLine(product);
    log.confirmText = OneLine(texts.confirmText);
    log.closeText = OneLine(texts.closeText);
    log.folderQuestion = OneLine(texts.folderQuestion);
    log.uninstallProgram = OneLine(settings_.uninstallProgram);
    log.uninstallParameters = OneLine(settings_.uninstallParameters);
    log.askFoldersText = OneLine(texts.askFoldersText);
    log.yesText = OneLine(texts.yesText);
    log.noText = OneLine(texts.noText);
    log.files = record_.installedFiles;
    log.folders = record_.createdFolders;
    const std::string bytes = FormatUninstallLog(log);
    // The flush is tried only after a whole write, and both must succeed: a log cut short would
    // make the uninstaller miss files.
    const bool written = out->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == bytes.size() &&
                         out->Flush();
    out.reset();   // closed before a rollback would delete it
    if (!written) {
        ReportFatalError(static_cast<int>(PackError::CannotCreate), logPath);
        return false;
    }
    // The digest is taken from the bytes in memory that were just written. The next installation
    // compares the log on disk with it in IsOwnEarlierLog.
    return StoreDigest(logPath, bytes);
}

bool Installation::VerifyRegistration(const std::string& uninstallString) {
    RegistryPort& registry = ports_.system.Registry();
    const std::string key = UninstallKey();
    // Both values are compared exactly, case included, with what WriteUninstallLog stored, so a
    // write that was refused or altered is noticed here.
    if (RegistryReadValue(registry, HkeyLocalMachine, key, DisplayNameValue, "") == settings_.productName &&
        RegistryReadValue(registry, HkeyLocalMachine, key, UninstallStringValue, "") == uninstallString) {
        return true;
    }
    ReportFatalError(static_cast<int>(PackError::CannotCreate), RegistryRootName + key);
    return false;
}

bool Installation::StoreDigest(const std::string& logPath, const std::string& bytes) {
    RegistryPort& registry = ports_.system.Registry();
    // Both sides name the log by its full long path.
    const std::string longPath = ports_.fileSystem.FullLongPath(logPath);
    // Saved once per run, so that a later call cannot take this run's own digest for the earlier
    // state the rollback restores.
    if (!digestSaved_) {
        savedDigest_ = SaveRegistryKey(registry, LogDigestKeyPath(longPath), {LogPathValue, LogDigestValue});
        digestSaved_ = true;
        // Journaled before the digest is stored, so the journal already names the key's earlier
        // state when the change happens. On false the fatal error has been reported.
        if (!Journal(JournalKeyLine(savedDigest_))) return false;
    }
    if (StoreLogDigest(registry, ports_.ui, longPath, bytes)) return true;
    ReportFatalError(static_cast<int>(PackError::CannotCreate), RegistryRootName + LogDigestKeyPath(longPath));
    return false;
}

}  // namespace suite
