#pragma once
// A built setup's items, wherever they lie: the files of a setup folder, or
// the items inside a single file. dump and verify read both alike.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/builder/builder_system.h"
#include "tools/single_file_items.h"

namespace suite {

class SetupItems {
public:
    // A folder that holds Settings, else a single file whose directory is
    // usable. False with the reason.
    bool Open(BuilderSystem& system, const std::string& path, std::string& error);

    bool IsSingleFile() const { return single_ != nullptr; }
    const std::string& Path() const { return path_; }
    // The items a single file names, in its order; empty for a folder.
    const std::vector<SingleFileItem>& Items() const;
    // The file port that opens an item by ItemPath.
    FilePort& Files();
    std::string ItemPath(const std::string& name) const;
    // The item as messages name it: "FOLDER/1", or "FILE, item 1".
    std::string Shown(const std::string& name) const;
    bool Has(const std::string& name);
    bool Read(const std::string& name, std::vector<unsigned char>& bytes, std::string& error);
    // A single file's Setup program, the bytes before its first item; when
    // the file is signed, with the header's entry of the signature's table
    // cleared and its checksum made anew, as the program was before it.
    bool ReadProgram(std::vector<unsigned char>& bytes, std::string& error);

private:
    BuilderSystem* system_ = nullptr;
    std::string path_;
    std::unique_ptr<SingleFileItemPort> single_;
};

}  // namespace suite
