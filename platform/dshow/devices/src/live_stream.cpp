// An output pin of a live source.
#include "live_stream.h"

#include <algorithm>

namespace dshow::devices {

HRESULT PinCategory(const GUID& category, REFGUID set, DWORD id, LPVOID data, DWORD size, DWORD* returned) {
    if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (!data || size < sizeof(GUID)) return E_POINTER;
    *static_cast<GUID*>(data) = category;
    if (returned) *returned = sizeof(GUID);
    return S_OK;
}

STDMETHODIMP LiveStream::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) {
    return PinCategory(m_category, set, id, data, size, returned);
}

STDMETHODIMP LiveStream::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (support) *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

HRESULT LiveStream::DoBufferProcessingLoop() {
    Command com;
    OnThreadStartPlay();
    do {
        while (!CheckRequest(&com)) {
            if (!m_live->IsRunning()) {
                Sleep(5);
                continue;
            }
            const REFERENCE_TIME chunk = ChunkTime();
            CRefTime now;
            if (!PacedByClock()) {
                // The read inside FillChunk waits for the device.
            } else if (m_live->StreamTime(now) == S_OK) {
                const REFERENCE_TIME due = m_next * chunk;
                if (now < due) {
                    // Asleep until the chunk is due, woken early by a command; the cap
                    // keeps a paused or restarted clock noticed.
                    const REFERENCE_TIME wait = std::min<REFERENCE_TIME>(due - now, 500000);
                    WaitForSingleObject(GetRequestHandle(), static_cast<DWORD>(wait / 10000 + 1));
                    continue;
                }
                // A capture that falls behind drops chunks rather than catching up.
                if (now - due > 4 * chunk) m_next = now / chunk;
            } else {
                Sleep(static_cast<DWORD>(chunk / 10000));
            }
            IMediaSample* sample = nullptr;
            if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) {
                Sleep(1);
                continue;
            }
            // Stamped on the chunk's place in the stream; a device may stamp its own.
            REFERENCE_TIME start = m_next * chunk, stop = start + chunk;
            sample->SetTime(&start, &stop);
            sample->SetSyncPoint(TRUE);
            HRESULT hr = FillChunk(sample, m_next);
            if (hr == S_FALSE) {
                // Nothing this time (a device still waiting, or a request to serve).
                sample->Release();
                continue;
            }
            if (hr == S_OK) {
                ++m_next;
                hr = Deliver(sample);
                sample->Release();
                if (hr != S_OK) return S_OK;
            } else {
                sample->Release();
                DeliverEndOfStream();
                return hr;
            }
        }
        if (com == CMD_RUN || com == CMD_PAUSE) Reply(NOERROR);
        else if (com != CMD_STOP) Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (com != CMD_STOP);
    return S_FALSE;
}

}  // namespace dshow::devices
