// CPersistStream: version, then the filter's own data.
#include "dshow/streams.h"

// Saves and loads a filter's state as a version number followed by whatever WriteToStream and
// ReadFromStream handle; the defaults here store nothing. Save and Load must mirror each other
// step by step, because the stream carries no tags or lengths around the filter's data. WriteInt
// and ReadInt fix the text form of the version number.
CPersistStream::CPersistStream(IUnknown*, HRESULT*) : mPS_dwFileVersion(0), m_fDirty(FALSE) {}
CPersistStream::~CPersistStream() = default;

HRESULT CPersistStream::WriteToStream(IStream*) { return NOERROR; }
HRESULT CPersistStream::ReadFromStream(IStream*) { return NOERROR; }

STDMETHODIMP CPersistStream::Load(LPSTREAM pStm) {
    CheckPointer(pStm, E_POINTER);
    HRESULT hr = NOERROR;
    mPS_dwFileVersion = static_cast<DWORD>(ReadInt(pStm, hr));
    if (FAILED(hr)) return hr;
    // Data from a newer version is refused before ReadFromStream sees it; an older number stays in
    // mPS_dwFileVersion.
    if (mPS_dwFileVersion > GetSoftwareVersion()) return E_UNEXPECTED;
    return ReadFromStream(pStm);
}

STDMETHODIMP CPersistStream::Save(LPSTREAM pStm, BOOL fClearDirty) {
    CheckPointer(pStm, E_POINTER);
    HRESULT hr = WriteInt(pStm, static_cast<int>(GetSoftwareVersion()));
    if (FAILED(hr)) return hr;
    hr = WriteToStream(pStm);
    if (FAILED(hr)) return hr;
    // Reached only when both writes succeeded, so a failed save leaves the dirty flag as it was.
    m_fDirty = !fClearDirty;
    return hr;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* pcbSize) {
    CheckPointer(pcbSize, E_POINTER);
    int len = SizeMax();
    // The version number is written as 11 wide characters.
    pcbSize->QuadPart = static_cast<ULONGLONG>(len) + 12 * sizeof(WCHAR);
    return NOERROR;
}

// Integers are stored as text: eight hex digits and a blank, in UTF-16 (as the
// persisted graphs have them).
HRESULT WriteInt(IStream* pIStream, int n) {
    WCHAR buf[12];
    static const char digits[] = "0123456789ABCDEF";
    unsigned value = static_cast<unsigned>(n);
    // The lowest four bits go to the right end: for 26 (0x1A), i = 0 puts 'A' in buf[7] and i = 1
    // puts '1' in buf[6], giving "0000001A".
    for (int i = 0; i < 8; ++i) buf[7 - i] = static_cast<WCHAR>(digits[(value >> (4 * i)) & 0xF]);
    buf[8] = u' ';
    ULONG written = 0;
    HRESULT hr = pIStream->Write(buf, 9 * sizeof(WCHAR), &written);
    if (FAILED(hr)) return hr;
    return written == 9 * sizeof(WCHAR) ? S_OK : STG_E_WRITEFAULT;
}

int ReadInt(IStream* pIStream, HRESULT& hr) {
    WCHAR buf[9];
    ULONG read = 0;
    hr = pIStream->Read(buf, 9 * sizeof(WCHAR), &read);
    if (FAILED(hr)) return 0;
    // Read can succeed with fewer bytes than asked, which would leave part of buf unset.
    if (read != 9 * sizeof(WCHAR)) {
        hr = STG_E_READFAULT;
        return 0;
    }
    unsigned value = 0;
    for (int i = 0; i < 8; ++i) {
        WCHAR c = buf[i];
        unsigned d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else {
            hr = VFW_E_INVALID_FILE_FORMAT;
            return 0;
        }
        value = (value << 4) | d;
    }
    hr = S_OK;
    return static_cast<int>(value);
}
