#pragma once
// "LinkerOutput": a rich edit transcript over a "continue" button. The window
// is serviced only inside its operations; in between (while the linker runs)
// its events wait in the queue.

#include <windows.h>

#include <vector>

#include "common/win32/unique_handle.h"
#include "linkwrap/diagnostic_layout.h"
#include "linkwrap/link_wrapper.h"

namespace suite::linkwrap {

class DiagnosticWindow final : public DiagnosticOutput {
public:
    DiagnosticWindow() = default;
    DiagnosticWindow(const DiagnosticWindow&) = delete;
    DiagnosticWindow& operator=(const DiagnosticWindow&) = delete;
    ~DiagnosticWindow() override;

    // When the window cannot be made, appends do nothing and waits return
    // at once: there would be nothing to press.
    void Open() override;
    void AppendText(const std::string& text) override;
    void WaitForContinue() override;
    void Close() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void HandleWaitingEvents();
    // The button and the close box end a wait, and do nothing outside one.
    void EndWait() {
        if (waiting_) continueRequested_ = true;
    }

    UniqueModule richEdit_;
    UniqueHwnd window_;
    HWND textArea_ = nullptr;
    HWND button_ = nullptr;
    bool classRegistered_ = false;
    bool waiting_ = false;
    bool continueRequested_ = false;
    // On the heap: the static window's virtual table pointer puts it in
    // initialised data, where a member array would add 64000 bytes to the file.
    std::vector<char> transcript_ = std::vector<char>(TranscriptBufferSize);
};

}  // namespace suite::linkwrap
