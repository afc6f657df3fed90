#pragma once
// One move-only owner per kind of Windows resource. Each kind names its
// "no handle" value and its close call in its traits, so a file handle
// (INVALID_HANDLE_VALUE) can never be taken for a process handle (NULL).

#include <windows.h>

#include <utility>

namespace suite {

template <typename Traits>
class UniqueResource {
public:
    using Handle = typename Traits::Handle;

    UniqueResource() = default;
    explicit UniqueResource(Handle handle) : handle_(handle) {}
    UniqueResource(UniqueResource&& other) noexcept : handle_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Traits::Invalid(); }
    Handle release() { return std::exchange(handle_, Traits::Invalid()); }
    // For the opening call's out parameter: closes what is held first.
    Handle* put() {
        reset();
        return &handle_;
    }
    void reset(Handle handle = Traits::Invalid()) {
        if (handle_ != Traits::Invalid()) Traits::Close(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = Traits::Invalid();
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { CloseHandle(h); }
};
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};
struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};
struct HkeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};
struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};

// Memory the system allocated for the caller with LocalAlloc (security
// descriptors from their text form, for one).
struct LocalMemoryTraits {
    using Handle = HLOCAL;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { LocalFree(h); }
};

// A plain window of the program's own class. The gadget layer's windows
// have gadgets::UniqueWindow, which also drops their queued events.
struct HwndTraits {
    using Handle = HWND;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DestroyWindow(h); }
};

// GDI objects the program made itself (brushes, bitmaps, fonts), by type,
// so that a brush is never handed on where a bitmap is wanted. Never one of
// the system's stock objects, which are not to be deleted.
template <typename Object>
struct GdiObjectTraits {
    using Handle = Object;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeleteObject(h); }
};

// A device context of CreateCompatibleDC, for drawing into a bitmap.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeleteDC(h); }
};

using UniqueHandle = UniqueResource<KernelHandleTraits>;  // processes, threads, events
using UniqueFile = UniqueResource<FileHandleTraits>;
using UniqueFind = UniqueResource<FindHandleTraits>;
using UniqueHkey = UniqueResource<HkeyTraits>;
using UniqueModule = UniqueResource<ModuleTraits>;
using UniqueLocalMemory = UniqueResource<LocalMemoryTraits>;
using UniqueHwnd = UniqueResource<HwndTraits>;
using UniqueGdiObject = UniqueResource<GdiObjectTraits<HGDIOBJ>>;
using UniqueBrush = UniqueResource<GdiObjectTraits<HBRUSH>>;
using UniqueBitmap = UniqueResource<GdiObjectTraits<HBITMAP>>;
using UniqueMemoryDc = UniqueResource<MemoryDcTraits>;

// A move-only owner of a handle whose giving back needs a second value, the
// handle's context: a window's device context goes back to its window, a
// selection is undone in its device context.
template <typename Traits>
class UniqueBoundResource {
public:
    using Context = typename Traits::Context;
    using Handle = typename Traits::Handle;

    UniqueBoundResource() = default;
    UniqueBoundResource(Context context, Handle handle) : context_(context), handle_(handle) {}
    UniqueBoundResource(UniqueBoundResource&& other) noexcept
        : context_(other.context_), handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueBoundResource& operator=(UniqueBoundResource&& other) noexcept {
        reset();
        context_ = other.context_;
        handle_ = std::exchange(other.handle_, nullptr);
        return *this;
    }
    UniqueBoundResource(const UniqueBoundResource&) = delete;
    UniqueBoundResource& operator=(const UniqueBoundResource&) = delete;
    ~UniqueBoundResource() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_ != nullptr) Traits::Close(context_, std::exchange(handle_, nullptr));
    }

private:
    Context context_ = nullptr;
    Handle handle_ = nullptr;
};

struct WindowDcTraits {
    using Context = HWND;
    using Handle = HDC;
    static void Close(Context window, Handle dc) { ReleaseDC(window, dc); }
};
// The handle is the object that the selection replaced.
struct SelectionTraits {
    using Context = HDC;
    using Handle = HGDIOBJ;
    static void Close(Context dc, Handle replaced) { SelectObject(dc, replaced); }
};

// A window's device context (of the screen for a null window), given back
// to its window when it leaves scope. Made by GetWindowDc.
using UniqueWindowDc = UniqueBoundResource<WindowDcTraits>;
// An object selected into a device context; the one it replaced is selected
// again when this leaves scope (get() is that one). Made by SelectInto; false
// when the selection failed, with nothing to undo.
using SelectedObject = UniqueBoundResource<SelectionTraits>;

// GetDC with an owner: empty when the system gives no device context.
[[nodiscard]] inline UniqueWindowDc GetWindowDc(HWND window) { return UniqueWindowDc(window, GetDC(window)); }

// SelectObject with an owner that restores what it replaced.
[[nodiscard]] inline SelectedObject SelectInto(HDC dc, HGDIOBJ object) {
    HGDIOBJ replaced = SelectObject(dc, object);
    return SelectedObject(dc, replaced == HGDI_ERROR ? nullptr : replaced);
}

// Runs a cleanup when it leaves scope, unless released.
template <typename Cleanup>
class ScopeExit {
public:
    explicit ScopeExit(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (armed_) cleanup_();
    }
    void release() { armed_ = false; }

private:
    Cleanup cleanup_;
    bool armed_ = true;
};

}  // namespace suite
