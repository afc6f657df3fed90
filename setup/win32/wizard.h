#pragma once
// The wizard: the main window's pages on the gadget layer, built once, shown
// page by page and driven by one event at a time from the main loop. It owns
// its controls and is itself the installer's user interface, which the
// installation talks to while the installation page shows.

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/win32/gadgets.h"
#include "common/win32/progress_lines.h"
#include "setup/install_choices.h"
#include "setup/installer_ui.h"
#include "setup/run_state.h"
#include "setup/settings.h"
#include "setup/setup_source.h"
#include "setup/wizard_pages.h"

namespace suite {

class Wizard final : public InstallerUi {
public:
    // source: where the banner comes from.
    Wizard(const SetupSettings& settings, RunState& state, SetupSource& source);
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    // Loads the banner ("Logo.bmp", or a black stand-in when it is missing
    // or no bitmap), opens the main
    // window hidden and creates every control in the order the identifiers
    // are fixed, preselects the language, fills the component area and
    // computes the space lines once. False when the window or a control
    // cannot be made.
    bool Open();
    // The first page in place, then the window shown and made active.
    void ShowFirstPage();
    // For an unattended run: the installation page alone in the language
    // chosen, shown and active.
    void ShowInstallationPage(std::int32_t language);
    // One event from the main loop (kind None: no event); may change the
    // page, the language and quitRequest. True when Next has just entered
    // the installation page: the installation is to start.
    bool HandleEvent(const gadgets::Event& event);
    void Close();
    // What the pages show chosen now: the folder as typed, the component
    // boxes (a component the user may not change as the settings give it),
    // the shortcut boxes and the language.
    InstallChoices Choices() const;

    // The main window: owner of the question windows, which disable it
    // while they show. Null before it is open.
    HWND MainWindow() const { return window_.get(); }
    // The current language's texts (an empty set when the index is out of range).
    const LanguageTexts& CurrentTexts() const;
    // The progress list painted now with its newest line in view: before the
    // installer waits for the user, and when the installation is over.
    void ShowNewestProgress() { progress_.ShowNewest(); }
    // ShowNewestProgress when the list has not been shown for a while.
    void ShowProgressWhenDue() { progress_.ShowWhenDue(); }

    // ---- The installer's user interface ----
    void ShowMessage(const std::string& title, const std::string& text) override;
    OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) override;
    bool AskYesNo(const std::string& title, const std::string& text) override;
    // The list shows the newest lines a few times a second, and at once
    // through ShowNewestProgress.
    void AppendProgressLine(const std::string& text) override { progress_.Add(text); }
    void PlayAsteriskSound() override;
    void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder,
                      bool wait) override;
    bool FreeSpaceOf(const std::string& root, std::uint64_t& freeBytes) override;
    void ShowInstallationFinished() override;

private:
    // The directory field's text as typed.
    std::string DirectoryFieldText() const;
    // The state of component index's check box (0-based, list order).
    bool IsComponentChecked(std::size_t index) const;
    bool IsShortcutOptionChecked(ShortcutOption option) const;
    HWND ControlOf(int id) const;
    // Keeps a made control under its identifier; false when it could not be made.
    bool Keep(int id, HWND control);
    bool Build();
    bool BuildComponentArea();
    // Hides the page controls 2 to 16 and shows the ones of page with its captions.
    void ShowPage(WizardPage page);
    void UpdateSpaceInfo();
    void ChangeLanguageTexts();
    void ChooseDirectory();
    // True when the installation page has just been entered.
    bool Apply(const Transition& transition);
    bool ClickButton(int id);
    WizardFacts CurrentFacts() const;

    const SetupSettings& settings_;
    RunState& state_;
    SetupSource& source_;
    gadgets::UniqueGdiObject banner_;   // outlives the window showing it
    gadgets::UniqueWindow window_;
    std::vector<HWND> controls_;        // indexed by identifier, 0 to 220; null where none is made
    std::vector<HWND> componentBoxes_;  // one check box per component, in list order
    SpaceInfoMemory space_;             // the last total and drive root shown
    ProgressLines progress_;            // the installation page's list
};

}  // namespace suite
