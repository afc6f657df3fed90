#include "setup/win32/overwrite_window.h"

#include <mmsystem.h>

#include "common/win32/gadgets.h"
#include "common/win32/system_library.h"

namespace suite {
namespace {

bool AnswerOf(int control, OverwriteAnswer& answer) {
    switch (control) {
    case overwrite_id::Yes: answer = OverwriteAnswer::Yes; return true;
    case overwrite_id::YesAll: answer = OverwriteAnswer::YesToAll; return true;
    case overwrite_id::No: answer = OverwriteAnswer::No; return true;
    case overwrite_id::NoAll: answer = OverwriteAnswer::NoToAll; return true;
    case overwrite_id::Cancel: answer = OverwriteAnswer::Cancel; return true;
    default: return false;
    }
}

}  // namespace

// Through the system directory's winmm.dll: a static import would be looked
// for beside the program first.
void PlayAsteriskSound() {
    PlaySystemSound("SystemAsterisk", SND_ALIAS | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
}

OverwriteAnswer AskOverwriteQuestion(HWND mainWindow, const OverwriteQuestion& question) {
    namespace g = gadgets;
    if (mainWindow != nullptr) g::Enable(mainWindow, false);

    OverwriteAnswer answer = OverwriteAnswer::No;
    {
        g::WindowOptions options;
        options.closeBox = false;
        options.owner = mainWindow;
        options.placement = g::Placement::CentreOnActiveWindow;
        options.visible = false;   // shown once it is complete
        g::UniqueWindow window(g::OpenWindow(question.title, OverwriteWindowWidth, OverwriteWindowHeight, options));
        if (window) {
            HWND w = window.get();
            g::AddText(w, overwrite_id::Text, 10, 5, 410, 20, question.overwriteText);
            g::AddText(w, overwrite_id::ExistingLabel, 10, 30, 410, 20, question.existingFileLabel);
            g::AddText(w, overwrite_id::ExistingFile, 30, 50, 390, 20, question.existingFile);
            g::AddText(w, overwrite_id::NewLabel, 10, 75, 410, 20, question.newFileLabel);
            g::AddText(w, overwrite_id::NewFile, 30, 95, 390, 20, question.newFile);
            g::AddButton(w, overwrite_id::Yes, 10, 120, 200, 20, question.yesText, true);
            g::AddButton(w, overwrite_id::YesAll, 215, 120, 200, 20, question.yesAllText);
            g::AddButton(w, overwrite_id::No, 10, 145, 200, 20, question.noText);
            g::AddButton(w, overwrite_id::NoAll, 215, 145, 200, 20, question.noAllText);
            g::AddButton(w, overwrite_id::Cancel, 112, 170, 200, 20, question.cancelText);
            g::SetShortcut(w, g::Key::Return, overwrite_id::Yes);
            g::SetShortcut(w, g::Key::Escape, overwrite_id::No);
            g::Show(w, true);
            g::Activate(w);
            PlayAsteriskSound();

            // Only the question's own buttons and keys answer it; the main
            // window is disabled meanwhile.
            for (;;) {
                const g::Event event = g::WaitEvent();
                if (event.window != w) continue;
                if ((event.kind == g::EventKind::Click || event.kind == g::EventKind::Shortcut) &&
                    AnswerOf(event.control, answer)) {
                    break;
                }
            }
        }
        // The owner is enabled before its question goes, as for any modal
        // window: otherwise the system hands the activation to another
        // program's window when the active one is destroyed.
        if (mainWindow != nullptr) g::Enable(mainWindow, true);
    }

    if (mainWindow != nullptr) g::Activate(mainWindow);
    return answer;
}

}  // namespace suite
