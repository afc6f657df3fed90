#include "common/install_journal.h"

#include <algorithm>

#include "common/directories.h"
#include "common/file_operations.h"
#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/registry.h"
#include "common/text.h"
#include "common/uninstall_log.h"

namespace suite {
namespace {

constexpr char FieldSeparator = '\t';
constexpr std::uint64_t MaxJournalBytes = 256u * 1024u * 1024u;

// Takes lower-case digits only: "0aff" gives the bytes 0A FF, while "0AFF" and an odd length fail.
// Empty text succeeds with no bytes, which is how a value without data is stored.
bool FromHex(const std::string& text, std::string& bytes) {
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = value(text[i]);
        const int low = value(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::vector<std::string> Fields(const std::string& line) { return SplitAt(line, FieldSeparator); }

// A file this installation created: gone, or (held open elsewhere) left to
// the next restart and kept in the journal.
bool RemoveCreatedFile(FileSystemPort& files, const std::string& path) {
    if (files.RemoveFile(path) || !files.Examine(path).Exists()) return true;
    // A read-only file refuses deletion, so the bits are cleared before the second attempt.
    files.SetFileAttributeBits(path, 0);
    if (files.RemoveFile(path) || !files.Examine(path).Exists()) return true;
    // The path is reported as not removed whether or not the scheduling worked, so it stays in the
    // journal and a later replay tries again.
    files.ScheduleRemovalAtRestart(path);
    return false;
}

}  // namespace

// The hash keeps a backslash in the product name from splitting the key path, and the lower case
// lets "My App" and "MY APP" find the same journal.
std::string InstallJournalKeyPath(const std::string& productName) {
    return std::string(InstallJournalsKey) + "\\" + Sha256Hex(LowerAsciiText(productName));
}

// Nothing is escaped: a field must hold neither a tab nor a CR LF, or the line parses back as
// something else.
std::string JournalLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) line += FieldSeparator;
        line += fields[i];
    }
    return line + "\r\n";
}

std::string JournalKeptLine(const KeptJournalFile& kept) {
    return JournalLine({"Kept", kept.original, kept.copy, std::to_string(static_cast<std::uint32_t>(kept.date)),
                        std::to_string(kept.attributes), kept.digest});
}

std::string JournalKeyLine(const SavedRegistryKey& key) {
    std::vector<std::string> fields = {"Key", key.path, key.existed ? "1" : "0"};
    for (const SavedRegistryValue& value : key.values) {
        fields.push_back(value.name);
        fields.push_back(std::to_string(value.type));
        fields.push_back(LowerHexText(value.bytes));
    }
    // An absent value has neither type nor bytes; a reader that predates
    // them writes it back as an empty value of type 0, which holds nothing.
    for (const std::string& name : key.absentValues) {
        fields.push_back(name);
        fields.resize(fields.size() + 2);
    }
    return JournalLine(fields);
}

bool ParseInstallJournal(const std::string& bytes, InstallJournal& journal) {
    journal = InstallJournal();
    std::size_t start = 0;
    bool first = true;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        // A line cut short by the forced end was never acted on.
        if (end == std::string::npos) break;
        const std::string line = bytes.substr(start, end - start);
        start = end + 2;
        if (first) {
            if (line != JournalFirstLine) return false;
            first = false;
            continue;
        }
        const std::vector<std::string> f = Fields(line);
        const std::string& kind = f[0];
        if (kind == "Product" && f.size() == 2) {
            journal.productName = f[1];
        } else if (kind == "Install" && f.size() == 2) {
            journal.installFolder = f[1];
        } else if (kind == "Folder" && f.size() == 2) {
            journal.folders.push_back(f[1]);
        } else if (kind == "File" && f.size() == 2) {
            journal.files.push_back(f[1]);
        } else if (kind == "Kept" && f.size() == 6) {
            journal.kept.push_back(KeptJournalFile{f[1], f[2], static_cast<std::int32_t>(DecimalDigitsValue(f[3])),
                                                   DecimalDigitsValue(f[4]), f[5]});
        } else if (kind == "Key" && f.size() >= 3 && (f.size() - 3) % 3 == 0) {
            SavedRegistryKey key;
            key.path = f[1];
            key.existed = f[2] == "1";
            for (std::size_t i = 3; i < f.size(); i += 3) {
                if (f[i + 1].empty() && f[i + 2].empty()) {
                    key.absentValues.push_back(f[i]);
                    continue;
                }
                SavedRegistryValue value;
                value.name = f[i];
                value.type = DecimalDigitsValue(f[i + 1]);
                if (!FromHex(f[i + 2], value.bytes)) return false;
                key.values.push_back(value);
            }
            journal.keys.push_back(key);
        } else if (kind == "Temp" && f.size() == 2) {
            journal.tempFolders.push_back(f[1]);
        } else if (kind == "Complete" && f.size() == 1) {
            journal.complete = true;
        } else if (kind == "Restart" && f.size() == 1) {
            journal.removalAtRestart = true;
        } else if (kind == "Rollback" && f.size() == 1) {
            journal.complete = false;   // a rollback ended by force is finished by the next run
        } else {
            return false;
        }
    }
    return !first;
}

std::string FormatInstallJournal(const InstallJournal& journal) {
    std::string bytes = std::string(JournalFirstLine) + "\r\n" + JournalLine({"Product", journal.productName});
    if (!journal.installFolder.empty()) bytes += JournalLine({"Install", journal.installFolder});
    if (journal.removalAtRestart) bytes += JournalLine({"Restart"});
    for (const std::string& folder : journal.folders) bytes += JournalLine({"Folder", folder});
    for (const std::string& file : journal.files) bytes += JournalLine({"File", file});
    for (const KeptJournalFile& kept : journal.kept) bytes += JournalKeptLine(kept);
    for (const SavedRegistryKey& key : journal.keys) bytes += JournalKeyLine(key);
    for (const std::string& folder : journal.tempFolders) bytes += JournalLine({"Temp", folder});
    if (journal.complete) bytes += JournalLine({"Complete"});
    return bytes;
}


// ---- The digest ------------------------------------------------------------

void JournalDigest::Add(const std::string& bytes) {
    sha_.Update(bytes.data(), bytes.size());
    length_ += bytes.size();
}

std::string JournalDigest::Text() const {
    Sha256 copy = sha_;   // the running state goes on
    return std::to_string(length_) + " " + copy.FinishHex();
}

std::string JournalDigest::TextOf(const std::string& bytes) {
    JournalDigest digest;
    digest.Add(bytes);
    return digest.Text();
}

namespace {

// The journal's bytes that its digest vouches for; false when they do not
// match. Bytes after them were written by a run ended before it stored their
// digest, so before it made the change they name.
bool DigestedBytes(const std::string& digestText, const std::string& bytes, std::string& digested) {
    const std::size_t space = digestText.find(' ');
    // Journals are far below 4 GiB: at most nine digits.
    if (space == std::string::npos || space == 0 || space > 9) return false;
    for (std::size_t i = 0; i < space; ++i) {
        if (digestText[i] < '0' || digestText[i] > '9') return false;
    }
    const std::uint64_t length = DecimalDigitsValue(digestText.substr(0, space));
    if (length > bytes.size()) return false;
    digested = bytes.substr(0, static_cast<std::size_t>(length));
    return JournalDigest::TextOf(digested) == digestText;
}

bool IsInside(const std::string& folder, const std::string& path) {
    return !folder.empty() && path.size() > folder.size() && StartsWithIgnoringCase(path, folder);
}

// A path the journal may name below a folder of the bounds: plain, inside
// it, and reached without a link below it.
bool IsSafelyInside(FileSystemPort& files, const std::string& folder, const std::string& path) {
    return IsPlainAbsolutePath(path) && IsInside(folder, path) && !PathPassesThroughLink(files, folder, path);
}

// The installation folder a journal names: a plain folder below a drive's
// root or a share.
bool IsPlainInstallFolder(const std::string& folder) {
    return folder.size() > 1 && folder.back() == '\\' && IsPlainAbsolutePath(WithoutTrailingBackslash(folder));
}

bool FileInBounds(FileSystemPort& files, const JournalBounds& bounds, const std::string& path) {
    if (IsSafelyInside(files, bounds.installFolder, path) || IsSafelyInside(files, bounds.programGroup, path)) {
        return true;
    }
    // The desktop and Quick Launch are the user's: only a shortcut lying
    // directly in one of them is the installation's.
    for (const std::string& folder : bounds.shortcutFolders) {
        if (IsSafelyInside(files, folder, path) && EqualIgnoringCase(FolderPart(path), folder) &&
            EndsWithIgnoringCase(path, ".lnk")) {
            return true;
        }
    }
    return false;
}

bool FolderInBounds(FileSystemPort& files, const JournalBounds& bounds, const std::string& folder) {
    if (!IsPlainAbsolutePath(folder)) return false;
    const std::string withBackslash = folder + "\\";
    // The installation folder, the program group, what lies in them, and the
    // folders made on the way to the installation folder (each removed only
    // when empty), never a drive's root.
    if (EqualIgnoringCase(withBackslash, bounds.installFolder) || EqualIgnoringCase(withBackslash, bounds.programGroup)) {
        return true;
    }
    if (IsSafelyInside(files, bounds.installFolder, folder) || IsSafelyInside(files, bounds.programGroup, folder)) {
        return true;
    }
    return IsInside(withBackslash, bounds.installFolder) && FolderPart(folder).size() >= 3;
}

bool KeyInBounds(const JournalBounds& bounds, const SavedRegistryKey& key) {
    if (EqualIgnoringCase(key.path, bounds.registrationKey)) return true;
    // The digest of a log: the suite's own key, of a log in the installation
    // folder when it is put back.
    const std::string digests = std::string(LogDigestsKey) + "\\";
    if (!StartsWithIgnoringCase(key.path, digests) || key.path.find('\\', digests.size()) != std::string::npos ||
        key.path.size() == digests.size()) {
        return false;
    }
    if (!key.existed) return true;
    for (const SavedRegistryValue& value : key.values) {
        if (!EqualIgnoringCase(value.name, LogPathValue)) continue;
        std::string log = value.bytes;
        while (!log.empty() && log.back() == '\0') log.pop_back();
        return IsPlainAbsolutePath(log) && IsInside(bounds.installFolder, log) &&
               EqualIgnoringCase(LogDigestKeyPath(log), key.path);
    }
    return false;
}

// A component's temporary folder: one of the user's temporary folder with a
// name of the installer's making.
bool TempFolderInBounds(FileSystemPort& files, const JournalBounds& bounds, const std::string& folder) {
    const std::string path = WithoutTrailingBackslash(folder);
    const std::string name = FilePart(path);
    return !bounds.tempFolder.empty() && IsPlainAbsolutePath(path) && EqualIgnoringCase(FolderPart(path), bounds.tempFolder) &&
           StartsWithIgnoringCase(name, TempNamePrefix) && EndsWithIgnoringCase(name, ".tmp") && !files.IsLink(path);
}

// The copy's SHA-256 matches what the journal says was kept.
bool CopyMatches(FilePort& filePort, const KeptJournalFile& kept) {
    std::unique_ptr<PortFile> copy = filePort.OpenForReading(kept.copy);
    if (!copy) return false;
    Sha256 sha;
    unsigned char buffer[64 * 1024];
    for (std::size_t got; (got = copy->Read(buffer, sizeof buffer)) != 0;) sha.Update(buffer, got);
    return sha.FinishHex() == kept.digest;
}

// The journal, its run's folder, the suite's folder once empty, and its key.
void RemoveJournal(const FoundJournal& found, const JournalPorts& ports) {
    if (found.inJournalsFolder) {
        const std::string runFolder = FolderPart(found.path);
        DeleteFolderTree(ports.files, runFolder);
        ports.files.RemoveFolder(WithoutTrailingBackslash(ParentFolder(runFolder)));
    }
    RegistryDeleteKeyTreeAndEmptyParents(ports.system.Registry(), HkeyLocalMachine,
                                         InstallJournalKeyPath(found.productName), SuiteRegistryKey);
}

}  // namespace

bool RewriteInstallJournal(FilePort& files, RegistryPort& registry, const std::string& productName,
                           const std::string& path, const std::string& bytes) {
    std::unique_ptr<PortFile> out = files.CreateForWriting(path);
    if (!out || out->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != bytes.size() ||
        !out->Flush()) {
        return false;
    }
    out.reset();
    PortKey key(registry, registry.OpenKey(HkeyLocalMachine, InstallJournalKeyPath(productName)));
    const std::string digest = JournalDigest::TextOf(bytes);
    return key && registry.SetValue(key.get(), JournalDigestValue, RegString, digest.c_str(),
                                    static_cast<std::uint32_t>(digest.size() + 1));
}

// ---- Where journals are kept ---------------------------------------------------

std::string InstallJournalsFolder(SystemPort& system) {
    const std::string common = ResolveDirectory(system, ShellCommonAppData);
    return common.empty() ? std::string() : common + JournalsFolderName + "\\";
}

std::string CreateJournalFolder(SystemPort& system, FileSystemPort& files) {
    const std::string suite = InstallJournalsFolder(system);
    if (suite.empty()) return std::string();
    const std::string suitePath = WithoutTrailingBackslash(suite);
    // A unique file reserves each name, as for temporary folders; another
    // Setup may remove the suite's folder once it is empty, so it is made
    // again where it went missing.
    constexpr int Attempts = 8;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (!files.Examine(suitePath).IsFolder() && !files.MakePrivateFolder(suitePath) &&
            !files.Examine(suitePath).IsFolder()) {
            return std::string();
        }
        // A folder of that name that someone else made is never used.
        if (files.IsLink(suitePath) || files.OthersMayWrite(suitePath)) return std::string();
        const std::string name = system.CreateUniqueTempFile(suite, TempNamePrefix);
        if (name.empty()) continue;
        files.RemoveFile(name);
        if (files.MakePrivateFolder(name)) return name + "\\";
    }
    return std::string();
}

// ---- What a journal may undo -------------------------------------------------

JournalBounds BoundsOfJournal(const InstallJournal& journal, const std::string& journalPath, SystemPort& system) {
    JournalBounds bounds;
    if (IsPlainInstallFolder(journal.installFolder)) bounds.installFolder = journal.installFolder;
    const std::string programs = ResolveDirectory(system, ShellPrograms);
    if (!programs.empty() && IsPlainName(journal.productName)) {
        bounds.programGroup = programs + journal.productName + "\\";
    }
    for (const DirectoryCode code : {ShellDesktop, DirQuickLaunch}) {
        const std::string folder = ResolveDirectory(system, code);
        if (!folder.empty()) bounds.shortcutFolders.push_back(folder);
    }
    bounds.journalFolder = FolderPart(journalPath);
    bounds.tempFolder = ResolveDirectory(system, DirTemp);
    bounds.registrationKey = UninstallKeyPrefix + journal.productName;
    return bounds;
}

ScreenedJournal ScreenInstallJournal(const InstallJournal& journal, const JournalBounds& bounds,
                                     FileSystemPort& files) {
    ScreenedJournal screened;
    InstallJournal& allowed = screened.allowed;
    allowed.productName = journal.productName;
    allowed.installFolder = bounds.installFolder;
    allowed.complete = journal.complete;
    allowed.removalAtRestart = journal.removalAtRestart;
    for (const std::string& folder : journal.folders) {
        if (FolderInBounds(files, bounds, folder)) {
            allowed.folders.push_back(folder);
        } else {
            screened.skipped.push_back(folder + "\\");
        }
    }
    for (const std::string& file : journal.files) {
        if (FileInBounds(files, bounds, file)) {
            allowed.files.push_back(file);
        } else {
            screened.skipped.push_back(file);
        }
    }
    for (const KeptJournalFile& kept : journal.kept) {
        const bool copyInBounds = IsPlainAbsolutePath(kept.copy) &&
                                  EqualIgnoringCase(FolderPart(kept.copy), bounds.journalFolder);
        if (copyInBounds && FileInBounds(files, bounds, kept.original)) {
            allowed.kept.push_back(kept);
        } else if (!journal.complete) {
            screened.skipped.push_back(kept.original);
        }
    }
    for (const SavedRegistryKey& key : journal.keys) {
        if (KeyInBounds(bounds, key)) {
            allowed.keys.push_back(key);
        } else {
            screened.skipped.push_back("HKEY_LOCAL_MACHINE\\" + key.path);
        }
    }
    for (const std::string& folder : journal.tempFolders) {
        if (TempFolderInBounds(files, bounds, folder)) {
            allowed.tempFolders.push_back(folder);
        } else {
            screened.skipped.push_back(folder);
        }
    }
    // A completed installation leaves only its kept copies to remove.
    if (journal.complete) screened.skipped.clear();
    return screened;
}

// ---- The replay ------------------------------------------------------------------

InstallJournal ReplayInstallJournal(const InstallJournal& journal, FileSystemPort& files, FilePort& filePort,
                                    RegistryPort& registry) {
    InstallJournal left;
    left.productName = journal.productName;
    left.installFolder = journal.installFolder;
    left.removalAtRestart = true;   // what is left is set for the restart
    if (journal.complete) {
        for (const KeptJournalFile& kept : journal.kept) files.RemoveFile(kept.copy);
        return left;
    }
    auto isKept = [&](const std::string& path) {
        return std::any_of(journal.kept.begin(), journal.kept.end(),
                           [&](const KeptJournalFile& kept) { return EqualIgnoringCase(kept.original, path); });
    };
    for (const std::string& path : journal.files) {
        if (isKept(path)) continue;   // its earlier self comes back below
        if (!RemoveCreatedFile(files, path)) {
            left.files.push_back(path);
        } else if (journal.removalAtRestart) {
            files.CancelRemovalAtRestart(path);
        }
    }
    for (const KeptJournalFile& kept : journal.kept) {
        // The copy is gone when an earlier replay put it back already; one
        // that no longer matches what was kept is not written back.
        if (!files.Examine(kept.copy).IsFile() || !CopyMatches(filePort, kept)) continue;
        files.SetFileAttributeBits(kept.original, 0);
        if (!files.CopyFileOver(kept.copy, kept.original)) {
            left.kept.push_back(kept);
            continue;
        }
        files.SetFileDate(kept.original, kept.date);
        files.SetFileAttributeBits(kept.original, kept.attributes);
        files.RemoveFile(kept.copy);
    }
    // Newest first; a folder that holds anything not ours stays, and one
    // that holds a file left to the restart stays in the journal with it.
    for (auto folder = journal.folders.rbegin(); folder != journal.folders.rend(); ++folder) {
        if (files.Examine(*folder).IsFolder() && IsFolderEmpty(files, *folder)) DeleteFolderTree(files, *folder);
    }
    for (const std::string& folder : journal.folders) {
        if (files.Examine(folder).IsFolder()) left.folders.push_back(folder);
    }
    for (const SavedRegistryKey& key : journal.keys) {
        if (!RestoreRegistryKey(registry, key)) left.keys.push_back(key);
    }
    for (const std::string& folder : journal.tempFolders) {
        if (!DeleteFolderTree(files, folder)) left.tempFolders.push_back(folder);
    }
    return left;
}

// ---- Finding and undoing a product's journal ---------------------------------------

FoundJournal FindInstallJournal(const std::string& productName, const JournalPorts& ports) {
    FoundJournal found;
    found.productName = productName;
    RegistryPort& registry = ports.system.Registry();
    const std::string key = InstallJournalKeyPath(productName);
    found.path = RegistryReadValue(registry, HkeyLocalMachine, key, JournalPathValue, "");
    if (found.path.empty()) return found;

    // Only a journal in a run's folder of the suite's own, which nobody but
    // administrators may change, is ever read.
    const std::string runFolder = FolderPart(found.path);
    const std::string suite = InstallJournalsFolder(ports.system);
    const std::string runName = FilePart(WithoutTrailingBackslash(runFolder));
    found.inJournalsFolder = !suite.empty() && IsPlainAbsolutePath(found.path) &&
                             EqualIgnoringCase(FilePart(found.path), JournalFileName) &&
                             EqualIgnoringCase(ParentFolder(runFolder), suite) &&
                             StartsWithIgnoringCase(runName, TempNamePrefix) &&
                             !ports.files.IsLink(WithoutTrailingBackslash(suite)) &&
                             !ports.files.IsLink(WithoutTrailingBackslash(runFolder)) &&
                             !ports.files.OthersMayWrite(WithoutTrailingBackslash(suite)) &&
                             !ports.files.OthersMayWrite(WithoutTrailingBackslash(runFolder));
    if (!found.inJournalsFolder) {
        found.state = JournalState::Refused;
        return found;
    }
    std::string bytes;
    if (!ReadWholePortFile(ports.filePort, found.path, MaxJournalBytes, bytes)) {
        // Held for writing: its Setup still runs. Gone: nothing to undo.
        found.state = ports.files.Examine(found.path).Exists() ? JournalState::Live : JournalState::Gone;
        return found;
    }
    std::string digested;
    InstallJournal journal;
    if (!DigestedBytes(RegistryReadValue(registry, HkeyLocalMachine, key, JournalDigestValue, ""), bytes, digested)) {
        found.state = JournalState::Refused;
        return found;
    }
    // Ended before its first line was vouched for: it had changed nothing.
    if (digested.empty()) {
        found.state = JournalState::Gone;
        return found;
    }
    if (!ParseInstallJournal(digested, journal) || !EqualIgnoringCase(journal.productName, productName)) {
        found.state = JournalState::Refused;
        return found;
    }
    found.journal = ScreenInstallJournal(journal, BoundsOfJournal(journal, found.path, ports.system), ports.files);
    found.state = journal.complete ? JournalState::Complete : JournalState::Interrupted;
    return found;
}

InterruptedInstallation UndoInstallJournal(const FoundJournal& found, const JournalPorts& ports) {
    if (found.state != JournalState::Complete && found.state != JournalState::Interrupted) {
        return InterruptedInstallation::None;
    }
    const InstallJournal& journal = found.journal.allowed;
    const InstallJournal left = ReplayInstallJournal(journal, ports.files, ports.filePort, ports.system.Registry());
    if (left.files.empty() && left.kept.empty() && left.keys.empty() && left.tempFolders.empty()) {
        RemoveJournal(found, ports);
        return journal.complete ? InterruptedInstallation::None : InterruptedInstallation::Undone;
    }
    RewriteInstallJournal(ports.filePort, ports.system.Registry(), found.productName, found.path,
                          FormatInstallJournal(left));
    return InterruptedInstallation::LeftOver;
}

void ForgetRefusedJournal(const FoundJournal& found, const JournalPorts& ports) {
    if (found.state == JournalState::Refused || found.state == JournalState::Gone) RemoveJournal(found, ports);
}

std::string InterruptedInstallationQuestion(const FoundJournal& found) {
    std::string text = ReplaceAll(InterruptedInstallationText, ProductNamePlaceholder, found.productName);
    const std::vector<std::string>& skipped = found.journal.skipped;
    if (skipped.empty()) return text;
    text += "\n\n";
    text += SkippedJournalLinesText;
    for (std::size_t i = 0; i < skipped.size() && i < MaxNamedSkippedLines; ++i) text += "\n" + skipped[i];
    if (skipped.size() > MaxNamedSkippedLines) {
        text += "\n(" + std::to_string(skipped.size() - MaxNamedSkippedLines) + " more)";
    }
    return text;
}

}  // namespace suite
