#include "setup/install_context.h"

#include "common/directories.h"
#include "setup/macros.h"
#include "common/path_names.h"

namespace suite {

const LanguageTexts& InstallContext::Texts() const { return TextsOfLanguage(settings, state.currentLanguage); }

std::string InstallContext::Expand(const std::string& text) const {
    return ExpandMacros(text, ports.system, state.directories, Texts().languageName);
}

std::string InstallContext::PackPath(const std::string& name) const {
    return WithTrailingBackslash(ports.system.CurrentDirectory()) + name;
}

std::string InstallContext::CreatePrivateTempFolder() const {
    // The unique file reserves the name; the folder takes its place, and a
    // folder someone made there meanwhile is refused for a fresh name.
    constexpr int Attempts = 8;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const std::string name = CreateTempName(ports.system);
        if (name.empty()) return std::string();
        ports.system.RemoveFile(name);
        if (ports.fileSystem.MakePrivateFolder(name)) return name + "\\";
    }
    return std::string();
}

}  // namespace suite
