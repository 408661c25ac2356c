#pragma once
// A test source pin that pushes frames from memory as fast as they are taken: frame n
// is stamped n to n + 1 frame times and is a sync point. The deriving pin gives the
// media type and writes each frame.
#include <algorithm>
#include "dshow/streams.h"

namespace filters_test {

class FramePushPin : public CSourceStream {
public:
    FramePushPin(LPCTSTR objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName, LONG bufferBytes,
                 REFERENCE_TIME frameTime)
        : CSourceStream(objectName, phr, filter, pinName), m_bufferBytes(bufferBytes), m_frameTime(frameTime) {}

    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
        req->cBuffers = std::max<LONG>(req->cBuffers, 2);
        req->cbBuffer = std::max<LONG>(req->cbBuffer, m_bufferBytes);
        req->cbAlign = std::max<LONG>(req->cbAlign, 1);
        ALLOCATOR_PROPERTIES actual{};
        return alloc->SetProperties(req, &actual);
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const LONG length = WriteFrame(m_next, data);
        if (length < 0) return S_FALSE;
        sample->SetActualDataLength(length);
        REFERENCE_TIME start = m_next * m_frameTime, stop = start + m_frameTime;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
        ++m_next;
        return S_OK;
    }
    HRESULT OnThreadStartPlay() override {
        m_next = 0;  // each run pushes the frames again
        return S_OK;
    }

protected:
    // Writes frame `index` into `data` (bufferBytes long) and returns its length; -1
    // when there are no more frames.
    virtual LONG WriteFrame(LONG index, BYTE* data) = 0;

private:
    LONG m_bufferBytes;
    REFERENCE_TIME m_frameTime;
    LONG m_next = 0;
};

}  // namespace filters_test
