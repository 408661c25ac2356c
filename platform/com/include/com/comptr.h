#pragma once
// A holder that owns one reference of a COM interface pointer.
#include <utility>
#include "com/unknown.h"

namespace com {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(T* p) : p_(p) {  // NOLINT: implicit like the holders COM code expects
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    ~ComPtr() { Release(); }
    ComPtr& operator=(const ComPtr& other) {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(T* p) {
        ComPtr(p).Swap(*this);
        return *this;
    }

    void Release() {
        if (p_) {
            T* p = p_;
            p_ = nullptr;
            p->Release();
        }
    }
    // Takes over a reference the caller owns.
    void Attach(T* p) {
        Release();
        p_ = p;
    }
    T* Detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    void Swap(ComPtr& other) { std::swap(p_, other.p_); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    operator T*() const { return p_; }
    // For out-parameters: releases what is held first.
    T** operator&() {
        Release();
        return &p_;
    }
    T** GetAddressOf() { return &p_; }
    explicit operator bool() const { return p_ != nullptr; }

    template <class Q>
    HRESULT QueryInterface(REFIID iid, Q** out) const {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(iid, reinterpret_cast<void**>(out));
    }

private:
    T* p_ = nullptr;
};

}  // namespace com
