#pragma once
// The translations that come with the builder: one UTF-8 TOML file per
// language under tools/languages/, compiled into the program.

#include <string_view>
#include <vector>

namespace suite {

struct BuiltinLanguageFile {
    std::string_view fileName;   // "deutsch.toml"
    std::string_view text;       // the file's UTF-8 text
};

const std::vector<BuiltinLanguageFile>& BuiltinLanguageFiles();

}  // namespace suite
