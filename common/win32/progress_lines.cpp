#include "common/win32/progress_lines.h"

#include "common/win32/gadgets.h"
#include "common/win32/unique_handle.h"

namespace suite {

void ProgressLines::Attach(HWND list) {
    ShowNewest();
    list_ = list;
    newestLine_ = -1;
    widestPixels_ = 0;
}

bool ProgressLines::Add(const std::string& text) {
    if (list_ == nullptr) return false;
    if (!redrawHeld_) {
        SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
        redrawHeld_ = true;
    }
    const LRESULT index = SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index >= 0) newestLine_ = static_cast<int>(index);
    unmeasured_.push_back(text);
    return ShowWhenDue();
}

bool ProgressLines::ShowWhenDue() {
    if (!redrawHeld_ || GetTickCount() - lastShown_ < interval_) return false;
    ShowNewest();
    return true;
}

void ProgressLines::ShowNewest() {
    if (list_ == nullptr || !redrawHeld_) return;
    const DWORD start = GetTickCount();
    WidenForPendingLines();
    // Scrolled while redrawing is held, then painted once, over what shows:
    // a list box paints every pixel of its own, and under some window
    // systems each paint costs as much as a few hundred small files.
    if (newestLine_ >= 0) gadgets::SetTopLine(list_, newestLine_);
    SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
    redrawHeld_ = false;
    InvalidateRect(list_, nullptr, FALSE);
    UpdateWindow(list_);
    lastShown_ = GetTickCount();
    const DWORD paintMs = lastShown_ - start;
    interval_ = paintMs * PaintShareDivisor > ShowIntervalMs ? paintMs * PaintShareDivisor : ShowIntervalMs;
}

void ProgressLines::WidenForPendingLines() {
    if (unmeasured_.empty()) return;
    // One device context for all lines added since the last time.
    const UniqueWindowDc dc = GetWindowDc(list_);
    if (dc) {
        const SelectedObject font =
            SelectInto(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageA(list_, WM_GETFONT, 0, 0)));
        for (const std::string& line : unmeasured_) {
            SIZE extent = {};
            if (GetTextExtentPoint32A(dc.get(), line.c_str(), static_cast<int>(line.size()), &extent) &&
                extent.cx > widestPixels_) {
                widestPixels_ = extent.cx;
            }
        }
        // The margin keeps the last character clear of the border.
        const LRESULT current = SendMessageA(list_, LB_GETHORIZONTALEXTENT, 0, 0);
        if (widestPixels_ + 8 > current) SendMessageA(list_, LB_SETHORIZONTALEXTENT, widestPixels_ + 8, 0);
    }
    unmeasured_.clear();
}

}  // namespace suite
