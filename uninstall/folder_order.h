#pragma once
// The order in which the removal takes a log's folders. A merged log may
// list a folder before folders made inside it later (a re-installation's
// new subfolders come behind the earlier installation's folders), and a
// folder that goes only when empty must come after everything inside it.

#include <string>
#include <vector>

namespace suite {

// The folders with each one moved behind every listed folder inside it,
// and otherwise in the order given: a list that already names every folder
// before the folders that hold it comes back unchanged. Paths are compared
// as the file system does (MakeComparable); a folder listed twice is not
// inside itself. O(n log n) in the number of folders.
std::vector<std::string> OrderDeepestFirst(const std::vector<std::string>& folders);

}  // namespace suite
