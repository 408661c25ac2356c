#pragma once
// Calls an interface method by its table position with 32-bit integer arguments, the
// way the capture engine addresses the encoder's private interfaces.
#include <vector>
#include "com/com.h"

namespace mpegenc_test {

inline HRESULT CallAt(IUnknown* iface, int position, const std::vector<int>& a) {
    void** vtable = *reinterpret_cast<void***>(iface);
    switch (a.size()) {
        case 1:
            return reinterpret_cast<HRESULT (*)(IUnknown*, int)>(vtable[position])(iface, a[0]);
        case 2:
            return reinterpret_cast<HRESULT (*)(IUnknown*, int, int)>(vtable[position])(iface, a[0], a[1]);
        case 4:
            return reinterpret_cast<HRESULT (*)(IUnknown*, int, int, int, int)>(vtable[position])(iface, a[0], a[1],
                                                                                                  a[2], a[3]);
        default:
            return E_FAIL;
    }
}

}  // namespace mpegenc_test
