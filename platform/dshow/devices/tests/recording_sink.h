/*
 * Samples that reach the pin pass the base class's own checks first, then have their start time
 * and length noted, with the bytes kept for the first three only. The sink filter owns this single
 * pin and hands it out through pin(), so a test can read the vectors directly. Samples can arrive
 * on a streaming thread, so a test holds the pin's mutex while it reads during a run.
 */
#pragma once
// A renderer for the device tests that keeps what arrives: sample times, sizes
// and the first frames' bytes.
#include <mutex>
#include <vector>
#include "dshow/streams.h"

// A renderer that keeps what arrives: sample times, sizes and the first frames' bytes.
class RecordingPin : public CBaseInputPin {
public:
    RecordingPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin(TEXT("Recording pin"), filter, lock, phr, u"In") {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return IsEqualGUID(*mt->Type(), MEDIATYPE_Video) || IsEqualGUID(*mt->Type(), MEDIATYPE_Audio) ||
                       IsEqualGUID(*mt->Type(), MEDIATYPE_Interleaved)
                   ? S_OK
                   : S_FALSE;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        HRESULT hr = CBaseInputPin::Receive(sample);
        // Anything but S_OK, S_FALSE included, goes back to the caller with nothing recorded.
        if (hr != S_OK) return hr;
        REFERENCE_TIME start = 0, stop = 0;
        sample->GetTime(&start, &stop);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::lock_guard<std::mutex> guard(lock);
        starts.push_back(start);
        lengths.push_back(sample->GetActualDataLength());
        // Frame i belongs to starts[i] and lengths[i], for i from 0 to 2.
        if (frames.size() < 3) frames.emplace_back(data, data + sample->GetActualDataLength());
        return S_OK;
    }
    // Guards the three vectors; it is separate from the filter's CCritSec given to the
    // constructor.
    std::mutex lock;
    std::vector<REFERENCE_TIME> starts;
    std::vector<LONG> lengths;
    std::vector<std::vector<BYTE>> frames;
};

class RecordingSink : public CBaseFilter {
public:
    RecordingSink() : CBaseFilter(TEXT("Recording sink"), nullptr, &m_lock, GUID_NULL) {
        HRESULT hr = S_OK;
        m_pin = new RecordingPin(this, &m_lock, &hr);
    }
    // The pin goes in the destructor's body, while the m_lock it was given still exists.
    ~RecordingSink() override { delete m_pin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    RecordingPin* pin() { return m_pin; }

private:
    CCritSec m_lock;
    RecordingPin* m_pin;
};
