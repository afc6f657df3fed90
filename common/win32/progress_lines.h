#pragma once
// A list box that shows a long run of lines as they come: every line is in
// the list at once, but the list is redrawn, scrolled to the newest line and
// widened for the widest at most every ShowIntervalMs and whenever the
// caller is about to wait for the user. Drawing and measuring each line as it
// comes would cost many times the work the lines report: under Wine one
// paint of the list takes about 10 ms, as long as a hundred small files.

#include <windows.h>

#include <string>
#include <vector>

namespace suite {

class ProgressLines {
public:
    // The shortest time between two paints; longer where one paint costs
    // more than a tenth of it, so that showing never takes more than a
    // tenth of the work's time.
    static constexpr DWORD ShowIntervalMs = 100;
    static constexpr DWORD PaintShareDivisor = 10;

    ProgressLines() = default;
    explicit ProgressLines(HWND list) : list_(list) {}
    ProgressLines(const ProgressLines&) = delete;
    ProgressLines& operator=(const ProgressLines&) = delete;

    // The list box the lines go to (null: lines are dropped).
    void Attach(HWND list);
    // Adds a line at the end; shown by the next ShowNewest, which runs by
    // itself once the interval has passed since the last. True when it ran.
    bool Add(const std::string& text);
    // Redraws the list with its newest line in view and its horizontal
    // scroll range set for the widest line. Cheap when nothing was added.
    void ShowNewest();
    // ShowNewest once the interval has passed since the last; true when it ran.
    bool ShowWhenDue();

private:
    void WidenForPendingLines();

    HWND list_ = nullptr;
    bool redrawHeld_ = false;
    int newestLine_ = -1;
    int widestPixels_ = 0;
    DWORD lastShown_ = 0;
    DWORD interval_ = ShowIntervalMs;
    std::vector<std::string> unmeasured_;   // added since the last ShowNewest
};

}  // namespace suite
