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

// A window's device context (of the screen for a null window), given back
// to its window when it leaves scope. Made by GetWindowDc.
class UniqueWindowDc {
public:
    UniqueWindowDc() = default;
    UniqueWindowDc(HWND window, HDC dc) : window_(window), dc_(dc) {}
    UniqueWindowDc(UniqueWindowDc&& other) noexcept
        : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
    UniqueWindowDc& operator=(UniqueWindowDc&& other) noexcept {
        reset();
        window_ = other.window_;
        dc_ = std::exchange(other.dc_, nullptr);
        return *this;
    }
    UniqueWindowDc(const UniqueWindowDc&) = delete;
    UniqueWindowDc& operator=(const UniqueWindowDc&) = delete;
    ~UniqueWindowDc() { reset(); }

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
    void reset() {
        if (dc_ != nullptr) ReleaseDC(window_, std::exchange(dc_, nullptr));
    }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// GetDC with an owner: empty when the system gives no device context.
[[nodiscard]] inline UniqueWindowDc GetWindowDc(HWND window) { return UniqueWindowDc(window, GetDC(window)); }

// An object selected into a device context; the one it replaced is selected
// again when this leaves scope. Made by SelectInto.
class SelectedObject {
public:
    SelectedObject() = default;
    SelectedObject(HDC dc, HGDIOBJ replaced) : dc_(dc), replaced_(replaced) {}
    SelectedObject(SelectedObject&& other) noexcept
        : dc_(other.dc_), replaced_(std::exchange(other.replaced_, nullptr)) {}
    SelectedObject& operator=(SelectedObject&& other) noexcept {
        reset();
        dc_ = other.dc_;
        replaced_ = std::exchange(other.replaced_, nullptr);
        return *this;
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() { reset(); }

    // False when the selection failed: nothing is to be restored then.
    explicit operator bool() const { return replaced_ != nullptr; }
    void reset() {
        if (replaced_ != nullptr) SelectObject(dc_, std::exchange(replaced_, nullptr));
    }

private:
    HDC dc_ = nullptr;
    HGDIOBJ replaced_ = nullptr;
};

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
