#include "setup/win32/setup_parts.h"

#include <windows.h>

#include "container/pack_format.h"
#include "setup/fatal_error.h"
#include "setup/settings_format.h"

namespace suite {

// Asking the window system for events between every two small files would
// cost more than the files.
void RunInstallSteps(SetupParts& parts, double budgetMs) {
    const RunState& state = parts.state;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const double ticksPerMs = static_cast<double>(frequency.QuadPart) / 1000.0;
    do {
        parts.driver.RunInstallStep();
        if (state.page != WizardPage::Install || state.installState == InstallState::Finished ||
            state.quitRequest != QuitRequest::KeepRunning) {
            return;
        }
        QueryPerformanceCounter(&now);
    } while (static_cast<double>(now.QuadPart - start.QuadPart) < budgetMs * ticksPerMs);
}

bool RefuseDamagedImage(SetupParts& parts, MessagePort& messages) {
    if (parts.imageItemsFound != ImageItems::Damaged) return false;
    // Its Settings are not to be trusted, the product's name with them.
    messages.ShowMessage(SettingsErrorTitle,
                         FatalErrorText(static_cast<int>(PackError::Corrupted), parts.image.Path()));
    return true;
}

}  // namespace suite
