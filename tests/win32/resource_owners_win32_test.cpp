// The owners of GDI resources on the real system: what they hold goes back
// when they leave scope, once, a selection is undone in the reverse order of
// making, and a bitmap the gadget layer fills can be selected again.

#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

#include "common/win32/gadgets.h"
#include "common/win32/unique_handle.h"

namespace suite {
namespace {

HGDIOBJ SelectedBitmap(HDC dc) { return GetCurrentObject(dc, OBJ_BITMAP); }

TEST(RealResourceOwners, SelectionsAreUndoneInReverseOrderAndOnlyOnce) {
    const UniqueWindowDc screen = GetWindowDc(nullptr);
    ASSERT_TRUE(screen);
    const UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
    ASSERT_TRUE(memory);
    const HGDIOBJ initial = SelectedBitmap(memory.get());
    const UniqueBitmap first(CreateCompatibleBitmap(screen.get(), 4, 4));
    const UniqueBitmap second(CreateCompatibleBitmap(screen.get(), 4, 4));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    {
        SelectedObject outer = SelectInto(memory.get(), first.get());
        ASSERT_TRUE(outer);
        EXPECT_EQ(SelectedBitmap(memory.get()), first.get());
        // A moved selection is undone by its new owner alone.
        const SelectedObject moved = std::move(outer);
        EXPECT_FALSE(outer);
        {
            const SelectedObject inner = SelectInto(memory.get(), second.get());
            EXPECT_EQ(SelectedBitmap(memory.get()), second.get());
        }
        EXPECT_EQ(SelectedBitmap(memory.get()), first.get());
    }
    EXPECT_EQ(SelectedBitmap(memory.get()), initial);

    // A selection that fails leaves nothing to undo.
    UniqueBitmap gone(CreateCompatibleBitmap(screen.get(), 4, 4));
    const HBITMAP deleted = gone.get();
    gone.reset();
    EXPECT_FALSE(SelectInto(memory.get(), deleted));
    EXPECT_EQ(SelectedBitmap(memory.get()), initial);
}

TEST(RealResourceOwners, ObjectsAndMemoryContextsAreDeletedWhenTheirOwnersLeaveScope) {
    HBRUSH brush = nullptr;
    {
        const UniqueBrush owner(CreateSolidBrush(RGB(1, 2, 3)));
        brush = owner.get();
        ASSERT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    }
    EXPECT_EQ(GetObjectType(brush), 0u);

    HDC memory = nullptr;
    {
        const UniqueMemoryDc owner(CreateCompatibleDC(nullptr));
        memory = owner.get();
        ASSERT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));
    }
    EXPECT_EQ(GetObjectType(memory), 0u);

    // Released, the object is the caller's and stays.
    UniqueBitmap owner(CreateBitmap(1, 1, 1, 1, nullptr));
    const HBITMAP kept = owner.release();
    EXPECT_FALSE(owner);
    EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_BITMAP));
    DeleteObject(kept);

    // A moved device context is given back by its new owner alone.
    UniqueWindowDc screen = GetWindowDc(nullptr);
    ASSERT_TRUE(screen);
    const UniqueWindowDc moved = std::move(screen);
    EXPECT_FALSE(screen);
    EXPECT_TRUE(moved);
}

TEST(RealResourceOwners, AFilledBitmapHasItsColourAndCanBeSelectedAgain) {
    const UniqueBitmap filled(gadgets::FilledBitmap(3, 2, RGB(255, 0, 0)));
    ASSERT_TRUE(filled);
    const UniqueMemoryDc memory(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(memory);
    // A bitmap can be selected into one device context at a time.
    const SelectedObject selected = SelectInto(memory.get(), filled.get());
    ASSERT_TRUE(selected);
    EXPECT_EQ(GetPixel(memory.get(), 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(memory.get(), 2, 1), RGB(255, 0, 0));
}

}  // namespace
}  // namespace suite
