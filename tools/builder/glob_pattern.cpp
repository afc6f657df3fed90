/*
 * Matches a path against a pattern by recursion: each step settles the first pattern element and
 * hands the rest of both texts on.
 */
#include "tools/builder/glob_pattern.h"

namespace suite {

bool MatchesPattern(std::string_view pattern, std::string_view path) {
    if (pattern.empty()) return path.empty();
    if (pattern.substr(0, 2) == "**") {
        std::string_view rest = pattern.substr(2);
        // "**/" also matches no folder at all.
        if (!rest.empty() && rest[0] == '/' && MatchesPattern(rest.substr(1), path)) return true;
        // Tries each split, the empty one and the whole path included, so a bare "**" matches any
        // path.
        for (std::size_t i = 0; i <= path.size(); ++i) {
            if (MatchesPattern(rest, path.substr(i))) return true;
        }
        return false;
    }
    if (pattern[0] == '*') {
        for (std::size_t i = 0; i <= path.size(); ++i) {
            if (MatchesPattern(pattern.substr(1), path.substr(i))) return true;
            if (i < path.size() && path[i] == '/') break;
        }
        return false;
    }
    if (path.empty()) return false;
    if (pattern[0] == '?' ? path[0] != '/' : pattern[0] == path[0]) return MatchesPattern(pattern.substr(1), path.substr(1));
    return false;
}

}  // namespace suite
