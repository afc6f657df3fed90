#pragma once
// The installer process's one object: the system ports, the loaded settings,
// the run state, the wizard window and the installation's own state, and the
// operations that the wizard and the installation call in each other.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gadgets.h"
#include "installation_state.h"
#include "progress_lines.h"
#include "run_state.h"
#include "settings.h"
#include "win32_system.h"
#include "wizard_pages.h"

namespace suite {

// The wizard window and what it remembers between events.
struct WizardState {
    gadgets::UniqueGdiObject banner;   // "Logo.bmp", or the black stand-in; outlives the window showing it
    gadgets::UniqueWindow window;
    std::vector<HWND> controls;        // indexed by identifier, 0 to 220; null where none is made
    std::vector<HWND> componentBoxes;  // one check box per component, in list order
    SpaceInfoMemory space;             // the last total and drive root shown
    ProgressLines progress;            // the installation page's list
};

struct Installer {
    Win32SystemPort system;
    Win32MessagePort messages;
    SetupSettings settings;
    RunState state;
    WizardState wizard;
    // Last, so that it goes first: it refers to the members above.
    InstallationState install;
};

// ---- The wizard's side (setup/win32/wizard.cpp) ------------------------

// The main window: owner of the installation's question windows, which
// disable it while they show. Null before it is open.
HWND MainWindow(const Installer& installer);
// One line at the end of the progress list; an empty text adds an empty
// line. The list shows the newest lines a few times a second, and at once
// through ShowNewestProgress.
void AppendProgressLine(Installer& installer, const std::string& text);
// The progress list painted now with its newest line in view: before the
// installer waits for the user, and when the installation is over.
void ShowNewestProgress(Installer& installer);
// ShowNewestProgress when the list has not been shown for a while.
void ShowProgressWhenDue(Installer& installer);
// The directory field's text as typed.
std::string DirectoryFieldText(const Installer& installer);
// The state of component index's check box (0-based, list order).
bool IsComponentChecked(const Installer& installer, std::size_t index);
// The state of a shortcut check box: wizard_id::ProgramGroupBox, DesktopBox or QuickLaunchBox.
bool IsShortcutBoxChecked(const Installer& installer, int boxId);
// After the last step: Next enabled with its caption, Back disabled for good.
void ShowInstallationFinished(Installer& installer);
// text with the directory macros expanded for the language showing now.
std::string ExpandInstallerMacros(Installer& installer, const std::string& text);

// The shell's "Open" verb on file (a document opens in its program), shown in
// a normal window, in folder (empty: the folder part of file); with wait,
// blocks until the started process ends. Failures are not reported.
void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder, bool wait);

// ---- The installation's side -------------------------------------------

// The wizard has just shown InstallPage.
void StartInstallation(Installer& installer);
// One step: one pack entry, one component start, or the finishing steps.
void RunInstallStep(Installer& installer);
// The user confirmed the cancellation while InstallPage shows: close the
// pack if one is open and roll the installation back.
void CancelInstallation(Installer& installer);

}  // namespace suite
