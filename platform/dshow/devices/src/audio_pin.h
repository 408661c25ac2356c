/*
 * Keeps one current PCM format and an optional buffer suggestion, and derives the media type,
 * chunk size and chunk duration from them. An application sets both before connecting, and the
 * connection then negotiates from the stored values. A derived pin can replace FillChunk to
 * deliver other samples, reading the format through the Current methods. One lock guards both
 * stored values.
 */
#pragma once
// A live PCM capture pin: the formats a capture device takes (48 kHz stereo 16-bit
// first), buffer negotiation, and a sine per channel.
#include "live_stream.h"

namespace dshow::devices {

class AudioCapturePin : public LiveStream, public IAMStreamConfig, public IAMBufferNegotiation {
public:
    AudioCapturePin(HRESULT* phr, LiveSource* filter, LPCWSTR name);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return LiveStream::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return LiveStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return LiveStream::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override;

    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* caps) override;

    STDMETHODIMP SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP GetAllocatorProperties(ALLOCATOR_PROPERTIES* props) override;

protected:
    REFERENCE_TIME ChunkTime() override;
    HRESULT FillChunk(IMediaSample* sample, LONGLONG n) override;

    WAVEFORMATEX CurrentFormat();
    LONG CurrentChunkFrames();

private:
    // Takes no lock itself: the caller must hold m_formatLock.
    LONG ChunkFrames() const;
    WAVEFORMATEX m_format{};
    // -1 means no suggestion; a size or count is used only when above zero.
    ALLOCATOR_PROPERTIES m_suggested{-1, -1, -1, -1};
    CCritSec m_formatLock;
};

}  // namespace dshow::devices
