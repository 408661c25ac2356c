// What the two tees have in common.
#include "tee_pins.h"

namespace dshow::filters {

TeeOutputPin::TeeOutputPin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                           TeeInputPin* input, bool passesSamplesOn)
    : CBaseOutputPin(objectName, filter, lock, phr, name), m_input(input), m_passesSamplesOn(passesSamplesOn) {}

// The tee converts nothing, so an output accepts exactly the input's current type, and nothing at
// all until the input is connected.
HRESULT TeeOutputPin::CheckMediaType(const CMediaType* pmt) {
    if (!m_input->IsConnected()) return VFW_E_NOT_CONNECTED;
    return *pmt == m_input->CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TeeOutputPin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0) return E_INVALIDARG;
    if (!m_input->IsConnected()) return VFW_E_NOT_CONNECTED;
    // There is one type to offer, at position 0.
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pmt = m_input->CurrentMediaType();
    return S_OK;
}

HRESULT TeeOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    // Samples passed on as they came keep their allocator downstream, read-only since
    // several pins may see the same buffer.
    m_sharesInputAllocator = false;
    // Null while the input has no allocator; the pin then falls back to the base class's choice,
    // as it does when downstream refuses the shared one.
    IMemAllocator* shared = m_input->Allocator();
    if (m_passesSamplesOn && shared && SUCCEEDED(pPin->NotifyAllocator(shared, TRUE))) {
        // The pin holds a reference of its own, beside the one the input pin has.
        shared->AddRef();
        *ppAlloc = shared;
        m_sharesInputAllocator = true;
        return S_OK;
    }
    return CBaseOutputPin::DecideAllocator(pPin, ppAlloc);
}

// With a shared allocator the base class is skipped, since it would commit an allocator that the
// input's connection looks after.
HRESULT TeeOutputPin::Active() { return m_sharesInputAllocator ? S_OK : CBaseOutputPin::Active(); }

HRESULT TeeOutputPin::Inactive() { return m_sharesInputAllocator ? S_OK : CBaseOutputPin::Inactive(); }

HRESULT TeeOutputPin::BreakConnect() {
    // Cleared so that the next connection starts without a claim on the input's allocator.
    m_sharesInputAllocator = false;
    return CBaseOutputPin::BreakConnect();
}

}  // namespace dshow::filters
