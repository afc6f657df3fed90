#pragma once
// The include and exclude patterns of a component: "*" and "?" stay within
// one folder, "**" spans any number of folders; paths use "/".

#include <string_view>

namespace suite {

bool MatchesPattern(std::string_view pattern, std::string_view path);

}  // namespace suite
