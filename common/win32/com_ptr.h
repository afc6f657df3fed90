#pragma once
// One owner for a COM interface pointer, for memory that COM or the shell
// allocated for the caller, and the COM library's initialisation for the
// length of a scope.

#include <objbase.h>

#include <utility>

#include "common/win32/unique_handle.h"

namespace suite {

template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        reset(std::exchange(other.pointer_, nullptr));
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For the creating call's out parameter: releases what is held first.
    void** put() {
        reset();
        return reinterpret_cast<void**>(&pointer_);
    }
    void reset(Interface* pointer = nullptr) {
        if (pointer_ != nullptr) pointer_->Release();
        pointer_ = pointer;
    }

private:
    Interface* pointer_ = nullptr;
};

// Memory to be given back with CoTaskMemFree: item identifier lists of the
// shell, for one (UniqueCoTaskMemory<ITEMIDLIST>).
template <typename Object>
struct CoTaskMemoryTraits {
    using Handle = Object*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { CoTaskMemFree(h); }
};
template <typename Object>
using UniqueCoTaskMemory = UniqueResource<CoTaskMemoryTraits<Object>>;

// CoInitialize on entry; CoUninitialize on leaving, when the initialisation
// succeeded (it also succeeds, with S_FALSE, when COM was already initialised).
class ComScope {
public:
    ComScope() : result_(CoInitialize(nullptr)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }

private:
    HRESULT result_;
};

}  // namespace suite
