/*
 * Turns the record of an installation into lines of text and back, and undoes the installation
 * from it. FinishInterruptedInstallation drives this: the registry gives the journal's path, the
 * file is read and parsed, and ReplayInstallJournal carries out the undo and returns what would
 * not go. If that rest is empty, journal and key are removed; otherwise it is written over the
 * journal for a later run. A replay can thus meet work an earlier one finished, so a file or copy
 * that is already missing counts as done.
 */
#include "common/install_journal.h"

#include <algorithm>

#include "common/file_operations.h"
#include "common/path_names.h"
#include "common/registry.h"
#include "common/sha256.h"
#include "common/text.h"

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

// Empty fields are kept, so a registry value with an empty name or no data still fills its three
// places. The result has at least one field, even for an empty line, which lets the parser read
// f[0] unchecked.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find(FieldSeparator, start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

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

// Three fields for the key and three for each value: two values make 9 fields, and the parser
// checks that (9 - 3) % 3 is 0. The data goes out as hex because raw bytes could contain a tab or
// a line end.
std::string JournalKeyLine(const SavedRegistryKey& key) {
    std::vector<std::string> fields = {"Key", key.path, key.existed ? "1" : "0"};
    for (const SavedRegistryValue& value : key.values) {
        fields.push_back(value.name);
        fields.push_back(std::to_string(value.type));
        fields.push_back(LowerHexText(value.bytes));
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
        // An unknown kind or a wrong number of fields rejects the whole journal, so no undo starts
        // from a record that is only partly understood. The journal passed in may then be half
        // filled.
        const std::vector<std::string> f = Fields(line);
        const std::string& kind = f[0];
        if (kind == "Product" && f.size() == 2) {
            journal.productName = f[1];
        } else if (kind == "Folder" && f.size() == 2) {
            journal.folders.push_back(f[1]);
        } else if (kind == "File" && f.size() == 2) {
            journal.files.push_back(f[1]);
        } else if (kind == "Kept" && f.size() == 5) {
            journal.kept.push_back(KeptJournalFile{f[1], f[2], static_cast<std::int32_t>(DecimalDigitsValue(f[3])),
                                                   DecimalDigitsValue(f[4])});
        } else if (kind == "Key" && f.size() >= 3 && (f.size() - 3) % 3 == 0) {
            SavedRegistryKey key;
            key.path = f[1];
            key.existed = f[2] == "1";
            for (std::size_t i = 3; i < f.size(); i += 3) {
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
            // The later of Complete and Rollback decides: after both in that order the flag is
            // false, and the replay undoes everything instead of only dropping the kept copies.
            journal.complete = true;
        } else if (kind == "Restart" && f.size() == 1) {
            journal.removalAtRestart = true;
        } else if (kind == "Rollback" && f.size() == 1) {
            journal.complete = false;   // a rollback ended by force is finished by the next run
        } else {
            return false;
        }
    }
    // Still true for empty input or a first line without its line end, neither of which is a
    // journal.
    return !first;
}

std::string FormatInstallJournal(const InstallJournal& journal) {
    std::string bytes = std::string(JournalFirstLine) + "\r\n" + JournalLine({"Product", journal.productName});
    if (journal.removalAtRestart) bytes += JournalLine({"Restart"});
    for (const std::string& folder : journal.folders) bytes += JournalLine({"Folder", folder});
    for (const std::string& file : journal.files) bytes += JournalLine({"File", file});
    for (const KeptJournalFile& kept : journal.kept) {
        // Written unsigned so that the field holds digits only: a date of -1 becomes 4294967295,
        // and the parser casts it back.
        bytes += JournalLine({"Kept", kept.original, kept.copy, std::to_string(static_cast<std::uint32_t>(kept.date)),
                              std::to_string(kept.attributes)});
    }
    for (const SavedRegistryKey& key : journal.keys) bytes += JournalKeyLine(key);
    for (const std::string& folder : journal.tempFolders) bytes += JournalLine({"Temp", folder});
    if (journal.complete) bytes += JournalLine({"Complete"});
    return bytes;
}

// The order of the steps matters: files go before folders, because a created folder is deleted
// only once it is empty.
InstallJournal ReplayInstallJournal(const InstallJournal& journal, FileSystemPort& files, RegistryPort& registry) {
    InstallJournal left;
    left.productName = journal.productName;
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
            // Only a journal rewritten by an earlier replay carries this flag; on a first replay
            // no removal was scheduled yet.
            files.CancelRemovalAtRestart(path);
        }
    }
    for (const KeptJournalFile& kept : journal.kept) {
        // On Win32 a copy cannot replace a read-only or hidden file.
        files.SetFileAttributeBits(kept.original, 0);
        if (!files.CopyFileOver(kept.copy, kept.original)) {
            // The copy is gone when an earlier replay put it back already.
            if (files.Examine(kept.copy).Exists()) left.kept.push_back(kept);
            continue;
        }
        // CopyFileOver brings the copy's own date and bits along, so the recorded ones are set
        // after it. The bits come last, since a restored read-only bit can refuse further changes.
        files.SetFileDate(kept.original, kept.date);
        files.SetFileAttributeBits(kept.original, kept.attributes);
        // Removed last: a run ended before this point still has the copy and simply puts it back
        // again.
        files.RemoveFile(kept.copy);
    }
    // Newest first; a folder that holds anything not ours stays.
    for (auto folder = journal.folders.rbegin(); folder != journal.folders.rend(); ++folder) {
        // With "C:\A" and then "C:\A\B" in the list, B goes first, which can leave A empty in its
        // turn.
        if (files.Examine(*folder).IsFolder() && IsFolderEmpty(files, *folder)) DeleteFolderTree(files, *folder);
    }
    for (const SavedRegistryKey& key : journal.keys) {
        if (!RestoreRegistryKey(registry, key)) left.keys.push_back(key);
    }
    for (const std::string& folder : journal.tempFolders) {
        if (!DeleteFolderTree(files, folder)) left.tempFolders.push_back(folder);
    }
    return left;
}

InterruptedInstallation FinishInterruptedInstallation(const std::string& productName, FileSystemPort& files,
                                                      FilePort& filePort, RegistryPort& registry) {
    const std::string key = InstallJournalKeyPath(productName);
    const std::string path = RegistryReadValue(registry, HkeyLocalMachine, key, JournalPathValue, "");
    if (path.empty()) return InterruptedInstallation::None;
    std::string bytes;
    if (!ReadWholePortFile(filePort, path, MaxJournalBytes, bytes)) {
        // Held for writing: its Setup still runs. Gone: nothing to undo.
        if (files.Examine(path).Exists()) return InterruptedInstallation::None;
        RegistryDeleteKeyTreeAndEmptyParents(registry, HkeyLocalMachine, key, SuiteRegistryKey);
        return InterruptedInstallation::None;
    }
    InstallJournal journal;
    // The name inside must match too, so a key that leads to another product's journal undoes
    // nothing. File and key are left as they are.
    if (!ParseInstallJournal(bytes, journal) || !EqualIgnoringCase(journal.productName, productName)) {
        return InterruptedInstallation::None;
    }
    const InstallJournal left = ReplayInstallJournal(journal, files, registry);
    if (left.files.empty() && left.kept.empty() && left.keys.empty() && left.tempFolders.empty()) {
        files.RemoveFile(path);
        // The folder of the journal and the kept copies is Setup's own.
        DeleteFolderTree(files, FolderPart(path));
        // The key goes after the file: if the run ends in between, the next one finds the file
        // missing and removes the key then.
        RegistryDeleteKeyTreeAndEmptyParents(registry, HkeyLocalMachine, key, SuiteRegistryKey);
        // A complete journal only lost its kept copies, so there is no undo to report.
        return journal.complete ? InterruptedInstallation::None : InterruptedInstallation::Undone;
    }
    // The key stays, so the next run finds this shorter journal. Its Restart line tells that run
    // to take back the scheduled removals.
    const std::string rest = FormatInstallJournal(left);
    if (std::unique_ptr<PortFile> out = filePort.CreateForWriting(path)) {
        out->Write(reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
        out->Flush();
    }
    return InterruptedInstallation::LeftOver;
}

}  // namespace suite
