// File Source (Async.): opens a file (IFileSourceFilter) and offers it on its output pin through IAsyncReader.
#include "async_reader.h"
#include <cstring>
#include "registration.h"
#include "win32/text.h"
// After the COM headers: <fcntl.h> defines LOCK_* names they use.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dshow::filters {

namespace {

// The stream's kind from its first bytes, as the system's byte-pattern table gives it.
GUID Sniff(const BYTE* b, LONG n) {
    // A RIFF file holds a four-byte length between its tag and its form type, so the form is
    // compared at offset 8 and 12 bytes must be present. Each test checks n before it touches the
    // bytes, which lets a very short file fall through to GUID_NULL.
    if (n >= 12 && !std::memcmp(b, "RIFF", 4) && !std::memcmp(b + 8, "AVI ", 4)) return MEDIASUBTYPE_Avi;
    if (n >= 12 && !std::memcmp(b, "RIFF", 4) && !std::memcmp(b + 8, "WAVE", 4)) return MEDIASUBTYPE_WAVE;
    static const BYTE kAsf[4] = {0x30, 0x26, 0xB2, 0x75};
    if (n >= 4 && !std::memcmp(b, kAsf, 4)) return MEDIASUBTYPE_Asf;
    // Both MPEG system streams open with the pack start code 00 00 01 BA; the top two bits of the
    // next byte tell them apart. 0x44 & 0xC0 is 0x40, an MPEG-2 program stream, while 0x21 & 0xC0
    // is 0, an MPEG-1 system stream.
    if (n >= 5 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA)
        return (b[4] & 0xC0) == 0x40 ? MEDIASUBTYPE_MPEG2_PROGRAM : MEDIASUBTYPE_MPEG1System;
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xB3) return MEDIASUBTYPE_MPEG1Video;
    if (n >= 3 && !std::memcmp(b, "ID3", 3)) return MEDIASUBTYPE_MPEG1Audio;
    // An MPEG audio frame without a tag starts with eleven set bits: 0xFF, then a byte whose top
    // three bits are set, as in 0xFB & 0xE0 == 0xE0.
    if (n >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) return MEDIASUBTYPE_MPEG1Audio;
    return GUID_NULL;
}

}  // namespace

// ---- pin ----

AsyncReaderPin::AsyncReaderPin(AsyncReader* filter, CCritSec* lock, HRESULT* phr)
    : CBasePin("Async reader output", filter, lock, phr, u"Output", PINDIR_OUTPUT), m_reader(filter) {}

STDMETHODIMP AsyncReaderPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IAsyncReader)) return GetInterface(static_cast<IAsyncReader*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT AsyncReaderPin::CheckMediaType(const CMediaType* pmt) {
    if (pmt->majortype != MEDIATYPE_Stream) return S_FALSE;
    // A null subtype is accepted whatever the file holds, so a peer that proposes a bare stream
    // type can still connect.
    return pmt->subtype == m_reader->Subtype() || pmt->subtype == GUID_NULL ? S_OK : S_FALSE;
}

HRESULT AsyncReaderPin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0) return E_INVALIDARG;
    // Position 0 is the one type on offer; the success code VFW_S_NO_MORE_ITEMS ends the
    // enumeration at position 1.
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Stream);
    pmt->SetSubtype(&m_reader->Subtype());
    return S_OK;
}

HRESULT AsyncReaderPin::CheckConnect(IPin* pPin) {
    // The reader is pulled from: it serves no IMemInputPin, so the peer must be an input.
    return CBasePin::CheckConnect(pPin);
}

STDMETHODIMP AsyncReaderPin::RequestAllocator(IMemAllocator* pPreferred, ALLOCATOR_PROPERTIES* pProps,
                                              IMemAllocator** ppActual) {
    CheckPointer(pProps, E_POINTER);
    CheckPointer(ppActual, E_POINTER);
    *ppActual = nullptr;
    // Zero is raised to 1, meaning no constraint, in the caller's own structure, before either
    // allocator sees it.
    if (pProps->cbAlign < 1) pProps->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    // The peer's allocator is used if it accepts the properties. The caller receives a reference
    // of its own through ppActual, hence the AddRef; a refusal falls through to a new memory
    // allocator.
    if (pPreferred && SUCCEEDED(pPreferred->SetProperties(pProps, &actual))) {
        pPreferred->AddRef();
        *ppActual = pPreferred;
        return S_OK;
    }
    IMemAllocator* alloc = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                  reinterpret_cast<void**>(&alloc));
    if (FAILED(hr)) return hr;
    hr = alloc->SetProperties(pProps, &actual);
    if (FAILED(hr)) {
        // The reference from CoCreateInstance passes to the caller on success, so only this
        // failure path has to drop it.
        alloc->Release();
        return hr;
    }
    *ppActual = alloc;
    return S_OK;
}

// The sample's times carry byte positions multiplied by UNITS (10,000,000), not real times. A
// start of 40,960,000,000 and a stop of 81,920,000,000 ask for 4096 bytes from offset 4096, cut
// down if the sample's buffer is smaller.
HRESULT AsyncReaderPin::ReadInto(IMediaSample* pSample) {
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT hr = pSample->GetTime(&start, &stop);
    if (FAILED(hr)) return hr;
    LONGLONG position = start / UNITS;
    LONG length = static_cast<LONG>(std::min<LONGLONG>(stop / UNITS - position, pSample->GetSize()));
    if (position < 0 || length < 0) return E_INVALIDARG;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    LONG got = 0;
    hr = m_reader->Read(position, length, data, &got);
    // The length is set after a short or failed read too, so the sample never claims more bytes
    // than were read.
    pSample->SetActualDataLength(got);
    return hr;
}

// Nothing is read here: the request is queued, and WaitForNext does the reading on its caller's
// thread. The added reference keeps the sample alive while it waits in the queue.
STDMETHODIMP AsyncReaderPin::Request(IMediaSample* pSample, DWORD_PTR dwUser) {
    CheckPointer(pSample, E_POINTER);
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_flushing) return VFW_E_WRONG_STATE;
    pSample->AddRef();
    m_queue.emplace_back(pSample, dwUser);
    return S_OK;
}

// Takes the oldest request and reads it before returning. The timeout is not used: requests
// complete only in this call, so an empty queue answers VFW_E_TIMEOUT at once.
STDMETHODIMP AsyncReaderPin::WaitForNext(DWORD, IMediaSample** ppSample, DWORD_PTR* pdwUser) {
    CheckPointer(ppSample, E_POINTER);
    *ppSample = nullptr;
    std::pair<IMediaSample*, DWORD_PTR> next;
    {
        // The lock covers the queue only and is released before the file is read, so Request and
        // BeginFlush need not wait for the disk.
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_queue.empty()) return m_flushing ? VFW_E_WRONG_STATE : VFW_E_TIMEOUT;
        next = m_queue.front();
        m_queue.pop_front();
    }
    *ppSample = next.first;  // the reference taken by Request goes to the caller
    if (pdwUser) *pdwUser = next.second;
    // During a flush the sample is still handed back, unread and with an error, so the caller can
    // release it. Repeated calls empty the queue until ppSample comes back null.
    return m_flushing ? VFW_E_WRONG_STATE : ReadInto(next.first);
}

STDMETHODIMP AsyncReaderPin::SyncReadAligned(IMediaSample* pSample) {
    CheckPointer(pSample, E_POINTER);
    return ReadInto(pSample);
}

// Bypasses the queue and so works during a flush as well. Running into the end of the file shows
// as S_FALSE; the count itself is not returned.
STDMETHODIMP AsyncReaderPin::SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) {
    CheckPointer(pBuffer, E_POINTER);
    if (llPosition < 0 || lLength < 0) return E_INVALIDARG;
    LONG got = 0;
    return m_reader->Read(llPosition, lLength, pBuffer, &got);
}

// Both values are the size recorded by Load, since a local file is available in full from the
// start.
STDMETHODIMP AsyncReaderPin::Length(LONGLONG* pTotal, LONGLONG* pAvailable) {
    if (!pTotal || !pAvailable) return E_POINTER;
    *pTotal = *pAvailable = m_reader->Size();
    return S_OK;
}

// Sets the flag only: new requests are refused, and those already queued stay there for
// WaitForNext to hand back.
STDMETHODIMP AsyncReaderPin::BeginFlush() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_flushing = true;
    return S_OK;
}

STDMETHODIMP AsyncReaderPin::EndFlush() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_flushing = false;
    return S_OK;
}

// ---- filter ----

AsyncReader::AsyncReader(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter("File Source (Async.)", pUnk, &m_lock, CLSID_AsyncReader, phr) {
    // The pin exists from construction, but GetPinCount and GetPin hide it until Load has opened a
    // file.
    m_pin = std::make_unique<AsyncReaderPin>(this, &m_lock, phr);
}

AsyncReader::~AsyncReader() {
    if (m_fd >= 0) ::close(m_fd);
}

HRESULT AsyncReader::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new AsyncReader(outer, &hr), hr, riid, ppv);
}

STDMETHODIMP AsyncReader::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IFileSourceFilter)) return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP AsyncReader::Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) {
    CheckPointer(pszFileName, E_POINTER);
    CAutoLock guard(&m_lock);
    if (m_fd >= 0) return E_UNEXPECTED;  // one file per source
    std::string path = win32::WideToUtf8(pszFileName);
    // O_CLOEXEC keeps the descriptor from leaking into programs the process starts.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    struct stat st {};
    // A directory can be opened read-only too, and a pipe has neither a size nor positions to read
    // from, so anything but a regular file is turned away as not found.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    // Must be set before the Read below, which refuses to work without a descriptor. It also makes
    // the pin visible.
    m_fd = fd;
    m_size = st.st_size;
    m_fileName = pszFileName;
    BYTE head[16] = {};
    LONG got = 0;
    Read(0, sizeof head, head, &got);
    // A subtype named by the caller wins over the one found in the first bytes.
    m_subtype = pmt && pmt->subtype != GUID_NULL ? pmt->subtype : Sniff(head, got);
    // The pin count has just gone from 0 to 1, so enumerators made earlier must learn that they
    // are out of date.
    IncrementPinVersion();
    return S_OK;
}

STDMETHODIMP AsyncReader::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
    CheckPointer(ppszFileName, E_POINTER);
    CAutoLock guard(&m_lock);
    *ppszFileName = nullptr;
    if (m_fd < 0) return E_FAIL;
    // Room for the terminating null is included: five characters need 12 bytes. The caller frees
    // the copy with CoTaskMemFree.
    size_t bytes = (m_fileName.size() + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, m_fileName.c_str(), bytes);
    *ppszFileName = copy;
    if (pmt) {
        // Zeroing leaves no format block and no pUnk, so the caller has nothing to free inside the
        // type.
        std::memset(pmt, 0, sizeof(*pmt));
        pmt->majortype = MEDIATYPE_Stream;
        pmt->subtype = m_subtype;
    }
    return S_OK;
}

// Loops because pread may return less than asked. It leaves the descriptor's own offset alone, so
// calls from several threads do not disturb each other's position. Reading 10 bytes at 995 of a
// 1000-byte file gets 5, then 0, and returns S_FALSE with *got at 5.
HRESULT AsyncReader::Read(LONGLONG position, LONG length, BYTE* buffer, LONG* got) {
    *got = 0;
    if (m_fd < 0) return E_UNEXPECTED;
    while (*got < length) {
        ssize_t n =
            ::pread(m_fd, buffer + *got, static_cast<size_t>(length - *got), static_cast<off_t>(position + *got));
        if (n < 0) return E_FAIL;
        if (n == 0) break;
        *got += static_cast<LONG>(n);
    }
    return *got == length ? S_OK : S_FALSE;
}

}  // namespace dshow::filters
