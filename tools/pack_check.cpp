/*
 * Walks a pack from front to back with one PackReader and gathers the findings in a PackCheck.
 * Each turn takes an entry's fields with NextEntry and then its block with ReadPackBlock, after
 * which the decoded size can be compared with the size field.
 */
#include "tools/pack_check.h"

#include "container/entry_name.h"
#include "container/pack_format.h"
#include "container/pack_reader.h"

namespace suite {
namespace {

std::string ErrorWords(PackError error) {
    const char* text = PackErrorText(error);
    return text != nullptr ? text : "no error";
}

}  // namespace

PackCheck CheckPack(FilePort& files, const std::string& pack,
                    const std::function<void(std::size_t, const std::string&)>& onEntry, PackError* openError) {
    PackCheck check;
    PackReader reader(files);
    if (!reader.OpenPack(pack)) {
        if (openError != nullptr) *openError = reader.LastPackError();
        check.problems.push_back({"", ErrorWords(reader.LastPackError())});
        return check;
    }
    check.opened = true;
    PackEntry e;
    while (reader.NextEntry(e)) {
        if (onEntry) onEntry(check.entries, e.name);
        if (!reader.ReadPackBlock()) {
            check.problems.push_back({e.name, ErrorWords(reader.LastPackError())});
            return check;
        }
        // A refused name or a wrong size does not hinder reading on, so the walk continues; one
        // entry can add both problems and still counts in the totals.
        if (!IsSafeEntryName(e.name)) check.problems.push_back({e.name, "the installer refuses this name"});
        if (reader.EntrySize() != e.size) {
            check.problems.push_back({e.name, "its size field says " + std::to_string(e.size) +
                                                  " bytes, its block holds " + std::to_string(reader.EntrySize())});
        }
        ++check.entries;
        check.bytes += reader.EntrySize();
    }
    return check;
}

}  // namespace suite
