#pragma once
// The entry installer: one pack entry onto disk. Over a file that is there
// the overwrite rule decides, or the user through the question; a file it
// replaces is kept aside first, and the folder on the way is made and held,
// so that it cannot be swapped for a link.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "setup/fatal_error.h"
#include "setup/install_context.h"
#include "setup/overwrite_rule.h"
#include "container/pack_reader.h"
#include "setup/rollback_journal.h"
#include "setup/size_bounds.h"

namespace suite {

class EntryInstaller {
public:
    EntryInstaller(const InstallContext& context, PackReader& reader, RollbackJournal& journal,
                   FatalErrorReport& errors);
    EntryInstaller(const EntryInstaller&) = delete;
    EntryInstaller& operator=(const EntryInstaller&) = delete;

    // The entries that follow belong to a component of this declared size.
    void StartComponent(std::int32_t declaredSize) { bounds_.StartComponent(declaredSize); }
    // The entry whose fields were just read, from the pack onto path. It
    // ends the installation before its file is made when it takes its
    // component past its declared size or its drive past its free space.
    void InstallFile(const std::string& path, std::int32_t date, std::uint32_t attributes, std::int32_t size);
    // False after the fatal-error report ("Can't create file") when the path
    // passes through a link below base; "" for the folder this run writes
    // into: the installation folder and everything in it, or the component's
    // destination and everything in it.
    bool RefuseLink(const std::string& path, const std::string& base = std::string());
    // Lets the held folders go: at the end of a component, and before the
    // rollback, whose folders may have to go.
    void ForgetPreparedFolders();
    // The bytes of the entries written into files the record lists, each
    // time one was written.
    std::uint64_t WrittenBytes() const { return writtenBytes_; }

private:
    // The folder of path checked for links and made, as RefuseLink and
    // CreateFolders do, then held, so that it cannot be swapped for a link:
    // for the next file in it only its own name is checked, and for a folder
    // in it only what lies below. False after the fatal-error report;
    // existing is then what stands at path.
    bool PrepareFolderOf(const std::string& path, PathInfo& existing);
    bool AskOverwrite(const std::string& path, std::int32_t date, std::int32_t size, std::int32_t existingDate,
                      const PathInfo& existing);
    // Reports the pack's last error; returns at once when the error is 0.
    void ShowFatalError(const std::string& path);
    // False after the fatal-error report for error, unless it is None.
    bool Admit(PackError error, const std::string& path);

    const InstallContext& context_;
    PackReader& reader_;
    RollbackJournal& journal_;
    FatalErrorReport& errors_;
    StandingAnswers answers_;
    SizeBounds bounds_;
    std::uint64_t writtenBytes_ = 0;
    // The prepared folders of the current component, held; and by their
    // paths as given, they and every folder above them, which nobody can
    // rename while a folder below is held.
    std::vector<std::unique_ptr<HeldFolder>> heldFolders_;
    std::set<std::string> preparedFolders_;
};

}  // namespace suite
