#pragma once
// The wizard window's pages on the gadget layer: built once, shown page by
// page, driven by one event at a time from the main loop.

#include "gadgets.h"
#include "installer.h"

namespace suite {

// Creates every control of the open main window in the order the identifiers
// are fixed, preselects the language, fills the component area and computes
// the space lines once. False when a control cannot be created.
bool BuildWizard(Installer& installer);

// Hides the page controls 2 to 16 and shows the ones of page with its captions.
void ShowPage(Installer& installer, WizardPage page);

// One event from the main loop (kind None: no event); may change the page,
// the language and quitRequest, and starts the installation when Next enters
// InstallPage.
void HandleEvent(Installer& installer, const gadgets::Event& event);

// The current language's texts (an empty set when the index is out of range).
const LanguageTexts& CurrentTexts(const Installer& installer);

}  // namespace suite
