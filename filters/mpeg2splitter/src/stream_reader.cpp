// Random access to the program stream for the connection scan and the seek search.
#include "stream_reader.h"

#include <algorithm>

namespace mpeg2splitter {

AsyncStreamReader::AsyncStreamReader(IAsyncReader* reader) : m_reader(reader) { m_reader->AddRef(); }

AsyncStreamReader::~AsyncStreamReader() { m_reader->Release(); }

HRESULT AsyncStreamReader::GetLength(LONGLONG* total) {
    LONGLONG available = 0;
    return m_reader->Length(total, &available);
}

HRESULT AsyncStreamReader::Read(BYTE* buffer, LONG n, LONG* got) {
    *got = 0;
    LONGLONG total = 0;
    HRESULT hr = GetLength(&total);
    if (FAILED(hr)) return hr;
    // SyncRead does not say how much of a short read came; the length does.
    const LONG want = static_cast<LONG>(std::clamp<LONGLONG>(total - m_position, 0, n));
    hr = want > 0 ? m_reader->SyncRead(m_position, want, buffer) : S_OK;
    m_position += n;
    if (FAILED(hr)) return hr;
    *got = want;
    return want == n ? hr : S_FALSE;
}

}  // namespace mpeg2splitter
