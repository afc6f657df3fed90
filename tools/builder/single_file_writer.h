#pragma once
// Writes a single-file setup (container/single_file_format.h): the Setup
// program, the items one after another, then their directory and trailer.
// Nothing else: no padding, no time, so the same parts give the same bytes.

#include <string>
#include <vector>

#include "common/file_port.h"
#include "container/single_file_directory.h"

namespace suite {

struct SingleFilePart {
    std::string name;   // the item's name in the directory
    std::string path;   // where its bytes are, as the file port opens it
};

// Writes `output` from the program at `program` and the parts in their
// order; `placed` gets the directory's items as written. False with a
// message when a file cannot be read or written.
bool WriteSingleFile(FilePort& files, const std::string& program, const std::vector<SingleFilePart>& parts,
                     const std::string& output, std::vector<SingleFileItem>& placed, std::string& error);

// Whether the file at `path` holds exactly the items `placed`, every one
// with its SHA-256: the check after a signing command has rewritten it.
// False with the damage found.
bool SingleFileHolds(FilePort& files, const std::string& path, const std::vector<SingleFileItem>& placed,
                     std::string& error);

}  // namespace suite
