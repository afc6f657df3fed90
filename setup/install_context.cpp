/*
 * Looks up texts, macros and pack paths from the referenced settings, run state and ports on each
 * call, so a changed language or current folder shows in the next result.
 */
#include "setup/install_context.h"

#include "common/directories.h"
#include "common/path_names.h"
#include "setup/macros.h"

namespace suite {

const LanguageTexts& InstallContext::Texts() const { return TextsOfLanguage(settings, state.currentLanguage); }

std::string InstallContext::Expand(const std::string& text) const {
    return ExpandMacros(text, ports.system, state.directories, Texts().languageName);
}

std::string InstallContext::PackPath(const std::string& name) const {
    return WithTrailingBackslash(ports.system.CurrentDirectory()) + name;
}

}  // namespace suite
