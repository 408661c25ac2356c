// File Writer: writes what arrives on its input into the file named by IFileSinkFilter2.
#include "file_writer.h"
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include "registration.h"
#include "win32/text.h"

namespace dshow::filters {

FileWriterPin::FileWriterPin(FileWriter* writer, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("File Writer input", writer, lock, phr, u"in"), m_writer(writer) {}

STDMETHODIMP FileWriterPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IPositionalWriter)) return GetInterface(static_cast<IPositionalWriter*>(this), ppv);
    return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP FileWriterPin::Receive(IMediaSample* pSample) {
    // The base class checks the streaming state first; its S_FALSE during a flush is passed back
    // as it is, and nothing is written.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    ULONG size = static_cast<ULONG>(pSample->GetActualDataLength());
    // A stream sample's time, when it has one, is its byte position in the file.
    REFERENCE_TIME start = 0, stop = 0;
    // A start time of 4096 puts the first byte at offset 4096; a sample with no time or a negative
    // one goes after the furthest byte written so far.
    if (SUCCEEDED(pSample->GetTime(&start, &stop)) && start >= 0)
        return m_writer->Write(static_cast<ULONGLONG>(start), data, size, false);
    return m_writer->Append(data, size);
}

STDMETHODIMP FileWriterPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    // Only completion is signalled here; the file stays open for a later Stop or Finish to close.
    m_writer->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

STDMETHODIMP FileWriterPin::WriteAt(ULONGLONG offset, const BYTE* data, ULONG size) {
    // The true flag marks the file as in positional use, which makes Stop leave it open until
    // Finish.
    return m_writer->Write(offset, data, size, true);
}

STDMETHODIMP FileWriterPin::Finish() {
    m_writer->Close();
    return S_OK;
}

FileWriter::FileWriter(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter("File writer", pUnk, &m_lock, CLSID_FileWriter, phr) {
    m_pin = std::make_unique<FileWriterPin>(this, &m_lock, phr);
}

// Closes a file that Stop left open for a positional user that never called Finish.
FileWriter::~FileWriter() { Close(); }

HRESULT FileWriter::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new FileWriter(outer, &hr), hr, riid, ppv);
}

STDMETHODIMP FileWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IFileSinkFilter) || IsEqualIID(riid, IID_IFileSinkFilter2))
        return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP FileWriter::Pause() {
    CAutoLock guard(&m_lock);
    // Pause also comes from the running state, where opening again would reset m_end and, in
    // overwrite mode, empty the file. If Open fails, the filter stays stopped.
    if (m_State == State_Stopped) {
        HRESULT hr = Open();
        if (FAILED(hr)) return hr;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP FileWriter::Stop() {
    HRESULT hr = CBaseFilter::Stop();
    // A mux writing at positions completes its file after its own stop and closes it then.
    CAutoLock guard(&m_fileLock);
    // After any WriteAt since the last Open the descriptor is kept, as those later writes would
    // otherwise fail with E_UNEXPECTED.
    if (!m_positionalUser && m_fd >= 0) {
        if (m_end > 0) (void)::ftruncate(m_fd, static_cast<off_t>(m_end));
        ::close(m_fd);
        m_fd = -1;
    }
    return hr;
}

HRESULT FileWriter::Open() {
    CAutoLock guard(&m_fileLock);
    // A descriptor can remain from the previous run when a positional user did not finish; it is
    // closed before m_fd is replaced.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_target.fileName.empty()) return E_FAIL;
    std::string path = win32::WideToUtf8(m_target.fileName);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    // Without the flag the old contents stay and are written over from offset 0; closing then cuts
    // the file to m_end, unless nothing was written.
    if (m_target.mode & AM_FILE_OVERWRITE) flags |= O_TRUNC;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return E_ACCESSDENIED;
    m_fd = fd;
    m_end = 0;
    m_positionalUser = false;
    return S_OK;
}

void FileWriter::Close() {
    CAutoLock guard(&m_fileLock);
    // What an older, longer file had beyond the new end would read as part of this one.
    if (m_fd >= 0 && m_end > 0) (void)::ftruncate(m_fd, static_cast<off_t>(m_end));
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_positionalUser = false;
}

HRESULT FileWriter::Write(ULONGLONG offset, const BYTE* data, ULONG size, bool positional) {
    CAutoLock guard(&m_fileLock);
    if (m_fd < 0) return E_UNEXPECTED;
    if (positional) m_positionalUser = true;
    ULONG done = 0;
    // pwrite may take less than it was given: if 600 of 1000 bytes go out, the next pass writes
    // the other 400 at offset + 600.
    while (done < size) {
        ssize_t n = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) return STG_E_MEDIUMFULL;
        done += static_cast<ULONG>(n);
    }
    // m_end is the furthest byte reached, not the last position: with m_end at 5000, rewriting 100
    // bytes at offset 0 leaves it at 5000, so the final truncation keeps the data.
    if (offset + size > m_end) m_end = offset + size;
    return S_OK;
}

HRESULT FileWriter::Append(const BYTE* data, ULONG size) {
    ULONGLONG at;
    {
        CAutoLock guard(&m_fileLock);
        // Appending continues from the furthest write: after 100 bytes at offset 900, with nothing
        // beyond them, the next data lands at 1000.
        at = m_end;
    }
    return Write(at, data, size, false);
}

STDMETHODIMP FileWriter::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) {
    CAutoLock guard(&m_lock);
    // m_lock is held so that the state tested and the name stored belong together; the new name is
    // used at the next Open.
    return m_target.SetFileName(pszFileName, m_State == State_Stopped);
}

STDMETHODIMP FileWriter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
    CAutoLock guard(&m_lock);
    // GUID_NULL reports a stream of no particular subtype, since the writer stores whatever bytes
    // arrive.
    return m_target.GetCurFile(GUID_NULL, ppszFileName, pmt);
}

STDMETHODIMP FileWriter::SetMode(DWORD dwFlags) {
    CAutoLock guard(&m_lock);
    return m_target.SetMode(dwFlags);
}

STDMETHODIMP FileWriter::GetMode(DWORD* pdwFlags) { return m_target.GetMode(pdwFlags); }

}  // namespace dshow::filters
