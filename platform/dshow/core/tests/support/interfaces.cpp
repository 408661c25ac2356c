// The interface check of the filters' tests.
#include "dshow_test/interfaces.h"
#include <sstream>
#include "com/guid.h"

namespace dshow_test {

::testing::AssertionResult HasInterfaces(IUnknown* object, const std::vector<GUID>& answered,
                                         const std::vector<GUID>& refused) {
    if (!object) return ::testing::AssertionFailure() << "no object";
    // COM identity: asking one object for IUnknown gives the same pointer through whichever
    // interface the question is put, so this pointer is what the others are compared with.
    IUnknown* identity = nullptr;
    if (object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)) != S_OK || !identity)
        return ::testing::AssertionFailure() << "IUnknown refused";
    std::ostringstream wrong;
    for (const GUID& iid : answered) {
        void* out = nullptr;
        const HRESULT hr = object->QueryInterface(iid, &out);
        if (hr != S_OK || !out) {
            wrong << "\n  " << com::GuidToString(iid) << " refused (0x" << std::hex << hr << std::dec << ")";
            // Nothing was handed out to compare or release; going on lets one message list several
            // faults.
            continue;
        }
        auto* got = static_cast<IUnknown*>(out);
        IUnknown* back = nullptr;
        got->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back));
        if (back != identity) wrong << "\n  " << com::GuidToString(iid) << " leads to another object";
        if (back) back->Release();
        got->Release();
    }
    for (const GUID& iid : refused) {
        // A non-null start value shows whether the object cleared the pointer, as a refusal must.
        void* out = reinterpret_cast<void*>(1);
        const HRESULT hr = object->QueryInterface(iid, &out);
        // Released only on S_OK, since after a failure `out` may still hold the marker 1, which is
        // not an object.
        if (hr == S_OK && out) static_cast<IUnknown*>(out)->Release();
        if (hr != E_NOINTERFACE || out)
            wrong << "\n  " << com::GuidToString(iid) << " answered (0x" << std::hex << hr << std::dec << ")";
    }
    // Balances the first QueryInterface, so the check leaves the reference count as it found it.
    identity->Release();
    if (wrong.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong.str();
}

}  // namespace dshow_test
