#pragma once
// The uninstall log writer: the uninstaller's copy, its shortcut, the
// product's registration and the log with its digest, each write checked;
// a reinstallation merges the earlier log of the same product.

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_port.h"
#include "common/file_system_port.h"
#include "setup/entry_installer.h"
#include "setup/fatal_error.h"
#include "setup/install_context.h"
#include "setup/installation_record.h"
#include "setup/rollback_journal.h"
#include "setup/shortcut_maker.h"

namespace suite {

// The product's registration key under HKEY_LOCAL_MACHINE.
std::string ProductUninstallKey(const std::string& productName);

struct UninstallerNames {
    std::string productsOwn;   // the stem of the last log with the product's name, or ""
    std::string nextFree;      // "UnInstall" with one more than the highest number in use
};
UninstallerNames FindUninstallerNames(FileSystemPort& fileSystem, FilePort& files, const std::string& installFolder,
                                      const std::string& productName);

// The uninstaller's base name for an installation folder: the stem of the
// last "UnInstall*.inf" whose first line is the product name, else
// "UnInstall" followed by one more than the highest number in use, else
// "UnInstall".
std::string ChooseUninstallerName(FileSystemPort& fileSystem, FilePort& files, const std::string& installFolder,
                                  const std::string& productName);

class UninstallLogWriter {
public:
    UninstallLogWriter(const InstallContext& context, InstallationRecord& record, EntryInstaller& entries,
                       RollbackJournal& journal, ShortcutMaker& shortcuts, FatalErrorReport& errors);
    UninstallLogWriter(const UninstallLogWriter&) = delete;
    UninstallLogWriter& operator=(const UninstallLogWriter&) = delete;

    // False after a fatal error: a write that did not reach the disk or the
    // registry whole.
    bool WriteUninstallLog();

private:
    // An earlier log, read once through a handle that others cannot write,
    // rename or delete through while it is held: the bytes judged are the
    // bytes merged.
    struct EarlierLog {
        std::unique_ptr<PortFile> held;
        std::string bytes;
    };
    // Reads the earlier log into earlier; true when it is this product's: its
    // digest matches, or without a digest the registration before this run
    // named its uninstaller.
    bool ReadOwnEarlierLog(const std::string& logPath, const std::string& uninstallString, EarlierLog& earlier);
    // The bytes of the merged files that this run did not write, as far as
    // the disk shows them (only for the full registration).
    std::uint64_t MergeEarlierLog(const std::string& bytes);
    // The key's values must read back as written (those of the full entry
    // did when entryReadBack); false after the report.
    bool VerifyRegistration(const std::string& uninstallString, bool entryReadBack);
    // digestPath: the first of LogDigestPaths of the log just written.
    bool StoreDigest(const std::string& digestPath, const std::string& bytes);

    const InstallContext& context_;
    InstallationRecord& record_;
    EntryInstaller& entries_;
    RollbackJournal& journal_;
    ShortcutMaker& shortcuts_;
    FatalErrorReport& errors_;
};

}  // namespace suite
