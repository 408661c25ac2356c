#pragma once
// Reference counting shared by the library's small objects.
#include "com/com.h"
#include "win32/sync.h"

namespace com::detail {

// Implements AddRef/Release for a class whose QueryInterface the derived class writes.
// Objects start with one reference (the creator's).
template <class Base>
class RefCounted : public Base {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

protected:
    virtual ~RefCounted() = default;

private:
    LONG refs_ = 1;
};

}  // namespace com::detail
