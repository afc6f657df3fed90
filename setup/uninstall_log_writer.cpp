#include "setup/uninstall_log_writer.h"

#include <memory>
#include <vector>

#include "common/file_operations.h"
#include "common/log_digest.h"
#include "common/registry.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "setup/language_text_table.h"
#include "setup/registration_values.h"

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
    // "UnInstall" alone counts as 0 and "UnInstall7" as 7.
    const std::size_t stemLength = std::string(UninstallerStem).size();
    if (stem.size() <= stemLength) return 0;
    std::size_t i = stemLength;
    while (i < stem.size() && stem[i] == ' ') ++i;
    return SignedDecimalValue(stem, i);
}

// A line break inside a header value would shift every later line of the
// log, so that the uninstaller took texts for its program and its file list;
// such a character is written as a space.
std::string OneLine(std::string value) {
    for (char& c : value) {
        if (IsLogLineEnd(c)) c = ' ';
    }
    return value;
}

}  // namespace

std::string ProductUninstallKey(const std::string& productName) { return UninstallKeyPrefix + productName; }

UninstallerNames FindUninstallerNames(FileSystemPort& fileSystem, FilePort& files, const std::string& installFolder,
                                      const std::string& productName) {
    // Zero means that no log was found, which gives the bare stem. With "UnInstall.inf" and
    // "UnInstall4.inf" present, next goes to 1 and then 5, or straight to 5 in the other order, so
    // the free name is "UnInstall5"; gaps are not filled.
    std::int64_t next = 0;
    std::string found;
    std::vector<FolderEntry> entries;
    fileSystem.ListFolder(installFolder + UninstallerStem + "*.inf", entries);
    for (const FolderEntry& entry : entries) {
        // A name shorter than ".inf" would make the subtraction below wrap around.
        if (entry.isFolder || entry.name.size() < 4) continue;
        const std::string stem = entry.name.substr(0, entry.name.size() - 4);
        const std::int64_t n = StemNumber(stem);
        // The number is counted before the log is read, so that a log that cannot be read still
        // keeps its name from being given out again.
        if (n >= next) next = n + 1;
        std::string bytes;
        if (ReadWholePortFile(files, installFolder + entry.name, MaxLogBytes, bytes)) {
            LogLineReader lines(bytes);
            // The log's first line was written through OneLine, so the product name must pass
            // through it too before the two can be equal. When several logs match, the last one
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
    // This goes by the product name in the log alone; whether the log really belongs to the
    // product is decided in IsOwnEarlierLog.
    return names.productsOwn.empty() ? names.nextFree : names.productsOwn;
}

UninstallLogWriter::UninstallLogWriter(const InstallContext& context, InstallationRecord& record,
                                       EntryInstaller& entries, RollbackJournal& journal, ShortcutMaker& shortcuts,
                                       FatalErrorReport& errors)
    : context_(context), record_(record), entries_(entries), journal_(journal), shortcuts_(shortcuts),
      errors_(errors) {}

bool UninstallLogWriter::ReadOwnEarlierLog(const std::string& logPath, const std::string& uninstallString,
                                           EarlierLog& earlier) {
    earlier.held = context_.ports.files.OpenForReading(logPath);
    if (!earlier.held || !ReadWholeOpenFile(*earlier.held, MaxLogBytes, earlier.bytes)) return false;
    RegistryPort& registry = context_.ports.system.Registry();
    const std::vector<std::string> digestPaths =
        LogDigestPaths(earlier.held.get(), context_.ports.fileSystem, logPath);
    switch (CheckLogDigest(registry, digestPaths, earlier.bytes)) {
    case LogDigestCheck::Matches: return true;
    case LogDigestCheck::Differs: return false;
    case LogDigestCheck::NotStored: break;
    }
    // A log written before digests existed: ours when the product's
    // registration, as it was before this run, names its uninstaller.
    const SavedRegistryKey* registration = journal_.SavedRegistration();
    if (registration == nullptr || !registration->existed) return false;
    for (const SavedRegistryValue& value : registration->values) {
        if (!EqualIgnoringCase(value.name, UninstallStringValue)) continue;
        std::string text = value.bytes;
        while (!text.empty() && text.back() == '\0') text.pop_back();
        return EqualIgnoringCase(text, uninstallString);
    }
    return false;
}

std::uint64_t UninstallLogWriter::MergeEarlierLog(const std::string& bytes) {
    SetupSettings& settings = context_.settings;
    const UninstallLog earlier = ParseUninstallLog(bytes, true);
    if (earlier.productName != OneLine(settings.productName)) return 0;
    if (settings.uninstallProgram.empty()) settings.uninstallProgram = earlier.uninstallProgram;
    if (settings.uninstallParameters.empty()) settings.uninstallParameters = earlier.uninstallParameters;
    // The size of a file this run did not write is known only from the
    // disk, and wanted only for the full registration.
    std::uint64_t mergedBytes = 0;
    for (const std::string& file : earlier.files) {
        if (!RecordInstalledFile(record_, file) || !settings.hasExtensionBlock) continue;
        const PathInfo info = context_.ports.fileSystem.Examine(file);
        if (info.IsFile()) mergedBytes += info.size;
    }
    // The earlier folders keep their order, as one block behind the newest
    // folder of this run.
    auto& folders = record_.createdFolders;
    std::size_t at = folders.empty() ? 0 : 1;
    for (const std::string& folder : earlier.folders) {
        folders.insert(folders.begin() + static_cast<std::ptrdiff_t>(at), folder);
        ++at;
    }
    return mergedBytes;
}

bool UninstallLogWriter::WriteUninstallLog() {
    const SetupSettings& settings = context_.settings;
    if (settings.createUninstaller == 0) return true;
    const std::string& installFolder = context_.state.directories.installDir;
    const std::string& product = settings.productName;
    const LanguageTexts& texts = context_.Texts();
    FileSystemPort& fileSystem = context_.ports.fileSystem;
    FilePort& files = context_.ports.files;
    // A log of this product's name is merged only when it is this
    // product's: anyone who could write the folder could have planted it.
    // It is held from its judgement until it is merged.
    const UninstallerNames names = FindUninstallerNames(fileSystem, files, installFolder, product);
    std::string base = names.nextFree;
    EarlierLog earlier;
    bool merge = false;
    if (!names.productsOwn.empty()) {
        merge = ReadOwnEarlierLog(installFolder + names.productsOwn + ".inf",
                                  "\"" + installFolder + names.productsOwn + ".EXE\"", earlier);
        if (merge) base = names.productsOwn;
    }
    if (!merge) earlier.held.reset();

    // A registration that pointed at a missing or cut uninstaller could
    // never be removed again: every write here is checked.
    const std::string uninstaller = installFolder + base + ".exe";
    SetupSource& source = context_.ports.source;
    const PathInfo program = source.Examine(UninstallerProgram);
    if (!program.IsFile()) {
        errors_.ReportFatalError(FileMissingError, source.PathOf(UninstallerProgram));
        return false;
    }
    if (!entries_.RefuseLink(uninstaller) || !journal_.KeepAside(uninstaller)) return false;
    journal_.RecordFile(uninstaller);
    if (!source.CopyTo(UninstallerProgram, uninstaller) || fileSystem.Examine(uninstaller) != program) {
        errors_.ReportFatalError(static_cast<int>(PackError::CannotCreate), uninstaller);
        return false;
    }

    if (context_.choices.programGroup) {
        const std::string target = "%install%\\" + base + ".exe";
        shortcuts_.InstallShortcut(target, shortcuts_.ProgramGroupFolder(),
                                   ReplaceAll(texts.uninstallShortcutName, ProductNamePlaceholder, product), target, 1);
        if (errors_.Ended()) return false;
    }

    // Merged before the registration, which counts the merged files' sizes.
    const std::uint64_t mergedBytes = merge ? MergeEarlierLog(earlier.bytes) : 0;
    earlier.held.reset();   // the log is replaced below

    RegistryPort& registry = context_.ports.system.Registry();
    const std::string key = ProductUninstallKey(product);
    const std::string uninstallString = "\"" + installFolder + base + ".EXE\"";
    MessagePort& ui = context_.ports.ui;
    RegistryStoreValue(registry, ui, HkeyLocalMachine, key, DisplayNameValue, product, RegString, "");
    RegistryStoreValue(registry, ui, HkeyLocalMachine, key, UninstallStringValue, uninstallString, RegString, "");
    const bool entryReadBack =
        StoreFullEntry(context_, key, uninstallString, entries_.WrittenBytes() + program.size + mergedBytes);
    if (!VerifyRegistration(uninstallString, entryReadBack)) return false;

    const std::string logPath = installFolder + base + ".inf";

    if (!entries_.RefuseLink(logPath) || !journal_.KeepAside(logPath)) return false;
    journal_.RecordFile(logPath);
    std::unique_ptr<PortFile> out = files.CreateForWriting(logPath);
    if (!out) {
        errors_.ReportFatalError(static_cast<int>(PackError::CannotCreate), logPath);
        return false;
    }

    UninstallLog log;
    log.productName = OneLine(product);
    log.uninstallProgram = OneLine(settings.uninstallProgram);
    log.uninstallParameters = OneLine(settings.uninstallParameters);
    for (const LanguageTextRow& row : LanguageTextTable) {
        if (row.logLine != nullptr) log.*row.logLine = OneLine(texts.*row.member);
    }
    log.files = record_.installedFiles;
    log.folders = record_.createdFolders;
    const std::string bytes = FormatUninstallLog(log);
    const bool written =
        out->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == bytes.size() && out->Flush();
    // Named as the handle that wrote it reaches it, as the uninstaller will.
    const std::string digestPath = LogDigestPaths(out.get(), fileSystem, logPath).front();
    out.reset();   // closed before a rollback would delete it
    if (!written) {
        errors_.ReportFatalError(static_cast<int>(PackError::CannotCreate), logPath);
        return false;
    }
    return StoreDigest(digestPath, bytes);
}

bool UninstallLogWriter::VerifyRegistration(const std::string& uninstallString, bool entryReadBack) {
    RegistryPort& registry = context_.ports.system.Registry();
    const std::string& product = context_.settings.productName;
    const std::string key = ProductUninstallKey(product);
    if (RegistryReadValue(registry, HkeyLocalMachine, key, DisplayNameValue, "") == product &&
        RegistryReadValue(registry, HkeyLocalMachine, key, UninstallStringValue, "") == uninstallString &&
        entryReadBack) {
        return true;
    }
    errors_.ReportFatalError(static_cast<int>(PackError::CannotCreate), RegistryRootName + key);
    return false;
}

bool UninstallLogWriter::StoreDigest(const std::string& digestPath, const std::string& bytes) {
    if (!journal_.SaveLogDigestKey(digestPath)) return false;
    if (StoreLogDigest(context_.ports.system.Registry(), context_.ports.ui, digestPath, bytes)) return true;
    errors_.ReportFatalError(static_cast<int>(PackError::CannotCreate),
                             RegistryRootName + LogDigestKeyPath(digestPath));
    return false;
}

}  // namespace suite
