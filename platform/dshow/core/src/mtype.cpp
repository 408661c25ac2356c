// CMediaType and the media type helpers.
#include <climits>
#include <cstring>
#include "dshow/streams.h"

// Creates, copies, compares and frees AM_MEDIA_TYPE structures, both through the CMediaType class
// and through free functions for plain structures. Copies are deep: CopyMediaType allocates a new
// format block with the COM task allocator and takes its own reference on pUnk, and FreeMediaType
// undoes both. CMediaType builds on that pair, so a plain structure and an object can be copied
// into each other. Throughout, a nonzero cbFormat means that pbFormat is an owned block, so the
// two fields must change together.
CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* type) {
    InitMediaType();
    majortype = *type;
}

// Initialising first leaves defined members behind. phr is written only on failure, so an error
// the caller already holds is not overwritten by success.
CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) {
    InitMediaType();
    HRESULT hr = CopyMediaType(this, &rt);
    if (FAILED(hr) && phr) *phr = hr;
}

CMediaType::CMediaType(const CMediaType& rt, HRESULT* phr) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(rt), phr) {}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const CMediaType& rt) {
    // An assignment cannot report a failed copy. Call Set directly where running out of memory
    // matters.
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt) {
    Set(rt);
    return *this;
}

BOOL CMediaType::operator==(const CMediaType& rt) const {
    // The format bytes are compared only when the lengths match and are not zero. Sample size, the
    // compression flag and pUnk do not take part, so types that differ only there are equal.
    return IsEqualGUID(majortype, rt.majortype) && IsEqualGUID(subtype, rt.subtype) &&
           IsEqualGUID(formattype, rt.formattype) && cbFormat == rt.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, rt.pbFormat, cbFormat) == 0);
}

BOOL CMediaType::operator!=(const CMediaType& rt) const { return !(*this == rt); }

HRESULT CMediaType::Set(const CMediaType& rt) { return Set(static_cast<const AM_MEDIA_TYPE&>(rt)); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt) {
    // Without this check, self-assignment would free the format block and then copy from it.
    if (&rt == this) return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    return FAILED(hr) ? E_OUTOFMEMORY : S_OK;
}

BOOL CMediaType::IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

// Variable-size types report 0, whatever is left in lSampleSize, since SetVariableSize only clears
// the flag.
ULONG CMediaType::GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }

void CMediaType::SetSampleSize(ULONG sz) {
    // Zero is the request for variable-size samples, the same convention GetSampleSize uses.
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

void CMediaType::SetVariableSize() { bFixedSizeSamples = FALSE; }
void CMediaType::SetTemporalCompression(BOOL bCompressed) { bTemporalCompression = bCompressed; }

// A zero length drops the format and succeeds without reading pformat. If allocation fails, the
// previous format stays.
BOOL CMediaType::SetFormat(BYTE* pformat, ULONG cb) {
    if (cb == 0) {
        ResetFormatBuffer();
        return TRUE;
    }
    if (!AllocFormatBuffer(cb)) return FALSE;
    std::memcpy(pbFormat, pformat, cb);
    return TRUE;
}

void CMediaType::ResetFormatBuffer() {
    if (cbFormat) CoTaskMemFree(pbFormat);
    cbFormat = 0;
    pbFormat = nullptr;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    // A block of the right size is reused with its old contents, so callers must fill it
    // themselves.
    if (cbFormat == length) return pbFormat;
    auto* buffer = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!buffer) return nullptr;
    // The old block is freed only once the new one exists, so failure leaves the type unchanged.
    if (cbFormat) CoTaskMemFree(pbFormat);
    cbFormat = length;
    pbFormat = buffer;
    return pbFormat;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (cbFormat == length) return pbFormat;
    auto* buffer = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!buffer) return nullptr;
    if (cbFormat) {
        // Keeps the smaller of the two lengths. Growing from 40 to 88 bytes copies 40 and leaves
        // the other 48 uninitialised; shrinking from 88 to 40 keeps the first 40.
        std::memcpy(buffer, pbFormat, cbFormat < length ? cbFormat : length);
        CoTaskMemFree(pbFormat);
    }
    cbFormat = length;
    pbFormat = buffer;
    return buffer;
}

void CMediaType::InitMediaType() {
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    // A new type counts as fixed-size with one-byte samples, while the GUIDs, format and pUnk are
    // all zero.
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

// A missing subtype alone does not make a type partial.
BOOL CMediaType::IsPartiallySpecified() const {
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}

// GUID_NULL in the partial type matches anything. The format block is compared only when the
// partial type names a format type, and then it must be identical.
BOOL CMediaType::MatchesPartial(const CMediaType* ppartial) const {
    if (!IsEqualGUID(ppartial->majortype, GUID_NULL) && !IsEqualGUID(majortype, ppartial->majortype)) return FALSE;
    if (!IsEqualGUID(ppartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, ppartial->subtype)) return FALSE;
    if (!IsEqualGUID(ppartial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, ppartial->formattype)) return FALSE;
        if (cbFormat != ppartial->cbFormat) return FALSE;
        if (cbFormat && std::memcmp(pbFormat, ppartial->pbFormat, cbFormat) != 0) return FALSE;
    }
    return TRUE;
}

// Releases what the structure holds but not the structure itself. The fields are cleared, so a
// second call does nothing.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.cbFormat != 0) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = nullptr;
    }
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

// Only for structures allocated with CoTaskMemAlloc, such as those from CreateMediaType. Use
// FreeMediaType for members and stack variables.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

// Overwrites the target without freeing it, so the target must hold no format or pUnk of its own.
// A source with a length but no block, or the reverse, is copied as having no format.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
    *pmtTarget = *pmtSource;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (!pmtTarget->pbFormat) {
            pmtTarget->cbFormat = 0;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtTarget->cbFormat);
    } else {
        pmtTarget->cbFormat = 0;
        pmtTarget->pbFormat = nullptr;
    }
    if (pmtTarget->pUnk) pmtTarget->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
    auto* pMediaType = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pMediaType) return nullptr;
    if (FAILED(CopyMediaType(pMediaType, pSrc))) {
        CoTaskMemFree(pMediaType);
        return nullptr;
    }
    return pMediaType;
}

// The old contents of pmt are overwritten, not released. With bSetFormat false the format fields
// are left untouched, so the caller has to set them up.
HRESULT WINAPI CreateAudioMediaType(const WAVEFORMATEX* pwfx, AM_MEDIA_TYPE* pmt, BOOL bSetFormat) {
    pmt->majortype = MEDIATYPE_Audio;
    if (pwfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        pmt->subtype = MEDIASUBTYPE_PCM;
    } else {
        pmt->subtype = MEDIASUBTYPE_PCM;
        // Wave tags share one GUID pattern that differs only in Data1: tag 0x0055 gives
        // 00000055-0000-0010-8000-00AA00389B71.
        pmt->subtype.Data1 = pwfx->wFormatTag;
    }
    pmt->formattype = FORMAT_WaveFormatEx;
    pmt->bFixedSizeSamples = TRUE;
    pmt->bTemporalCompression = FALSE;
    pmt->lSampleSize = pwfx->nBlockAlign;
    pmt->pUnk = nullptr;
    if (bSetFormat) {
        // cbSize is disregarded for plain PCM and set to zero in the copy. Other tags carry extra
        // bytes after the header: a cbSize of 22 gives 18 + 22 = 40 bytes, which must all be
        // readable at pwfx.
        ULONG size = pwfx->wFormatTag == WAVE_FORMAT_PCM ? sizeof(WAVEFORMATEX) : sizeof(WAVEFORMATEX) + pwfx->cbSize;
        pmt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
        if (!pmt->pbFormat) return E_OUTOFMEMORY;
        std::memcpy(pmt->pbFormat, pwfx, size);
        if (pwfx->wFormatTag == WAVE_FORMAT_PCM) reinterpret_cast<WAVEFORMATEX*>(pmt->pbFormat)->cbSize = 0;
        pmt->cbFormat = size;
    }
    return S_OK;
}

const GUID WINAPI GetBitmapSubtype(const BITMAPINFOHEADER* pbmiHeader) {
    if (pbmiHeader->biCompression == BI_RGB || pbmiHeader->biCompression == BI_BITFIELDS) {
        switch (pbmiHeader->biBitCount) {
            case 1:
                return MEDIASUBTYPE_RGB1;
            case 4:
                return MEDIASUBTYPE_RGB4;
            case 8:
                return MEDIASUBTYPE_RGB8;
            case 16: {
                if (pbmiHeader->biCompression == BI_BITFIELDS) {
                    // The colour masks follow the header directly, so a 16-bit BI_BITFIELDS header
                    // must come with them. The second is green: six bits (0x07E0) mean 565,
                    // anything else is taken as 555.
                    const auto* masks = reinterpret_cast<const DWORD*>(pbmiHeader + 1);
                    if (masks[1] == 0x07E0) return MEDIASUBTYPE_RGB565;
                }
                return MEDIASUBTYPE_RGB555;
            }
            case 24:
                return MEDIASUBTYPE_RGB24;
            case 32:
                return MEDIASUBTYPE_RGB32;
            default:
                return GUID_NULL;
        }
    }
    // Other compression codes are FOURCCs placed in Data1 of the same GUID pattern as the wave
    // tags.
    GUID fourcc = MEDIASUBTYPE_PCM;
    fourcc.Data1 = pbmiHeader->biCompression;
    return fourcc;
}

WORD WINAPI GetBitCount(const GUID* pSubtype) {
    struct Entry {
        const GUID* subtype;
        WORD bits;
    };
    static const Entry table[] = {
        {&MEDIASUBTYPE_RGB1, 1},    {&MEDIASUBTYPE_RGB4, 4},   {&MEDIASUBTYPE_RGB8, 8},   {&MEDIASUBTYPE_RGB565, 16},
        {&MEDIASUBTYPE_RGB555, 16}, {&MEDIASUBTYPE_RGB24, 24}, {&MEDIASUBTYPE_RGB32, 32}, {&MEDIASUBTYPE_ARGB32, 32},
        {&MEDIASUBTYPE_YUY2, 16},   {&MEDIASUBTYPE_UYVY, 16},  {&MEDIASUBTYPE_YVYU, 16},  {&MEDIASUBTYPE_I420, 12},
        {&MEDIASUBTYPE_IYUV, 12},   {&MEDIASUBTYPE_YV12, 12},  {&MEDIASUBTYPE_NV12, 12},
    };
    for (const Entry& e : table)
        if (IsEqualGUID(*e.subtype, *pSubtype)) return e.bits;
    // USHRT_MAX (65535) means the subtype is unknown, so check for it before computing a size.
    return USHRT_MAX;
}
