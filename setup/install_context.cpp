/*
 * Looks up the current language on each call, so texts and expanded macros follow a change of
 * language.
 */
#include "setup/install_context.h"

#include "setup/macros.h"

namespace suite {

const LanguageTexts& InstallContext::Texts() const { return TextsOfLanguage(settings, state.currentLanguage); }

std::string InstallContext::Expand(const std::string& text) const {
    return ExpandMacros(text, ports.system, state.directories, Texts().languageName);
}

}  // namespace suite
