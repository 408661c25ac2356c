// The capture size: an uncompressed format and the wanted size on an analog device's
// capture pin (with fixed fallback sizes), or the DV decoder's display resolution.
#include <iterator>
#include "capture/capture_engine.h"
#include "dshow/filters.h"
#include "dshow/base/mtype.h"

namespace {

struct CaptureFormatRow {
    const GUID* subtype;
    WORD bitCount;
    DWORD compression;
};

// Tried from the top, and the first format the device accepts wins. Subtype, bit count and
// compression in a row must describe the same format.
const CaptureFormatRow kCaptureFormats[] = {
    {&MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2')},
    {&MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y')},
    {&MEDIASUBTYPE_RGB24, 24, BI_RGB},
};

struct FrameSize {
    LONG width;
    LONG height;
};

// Row order matters: the fallback search starts at a matching row and only moves down from there.
const FrameSize k525LineSizes[] = {{720, 480}, {704, 480}, {640, 480}, {480, 480}, {352, 480},
                                   {352, 240}, {320, 240}, {176, 144}, {160, 120}};
// The 640 x 480 row gives a request for 480 lines a match here as well.
const FrameSize k625LineSizes[] = {{720, 576}, {704, 576}, {640, 576}, {640, 480}, {480, 576},
                                   {352, 576}, {352, 288}, {320, 240}, {176, 144}, {160, 120}};

// The NTSC standards are tested as bits and PAL_M as a whole value. Everything else, 0 included,
// uses the 625-line table.
bool Uses525LineTable(int standard) {
    return (standard & (AnalogVideo_NTSC_M | AnalogVideo_NTSC_M_J | AnalogVideo_NTSC_433)) ||
           standard == AnalogVideo_PAL_M;
}

// Valid only for a format block already checked to be a VIDEOINFOHEADER of sufficient size.
VIDEOINFOHEADER* VideoInfoOf(AM_MEDIA_TYPE* mt) { return reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat); }

// The picture size follows the header: a stale biSizeImage makes the sample buffers
// too small (or too large) for the frames after a size or depth change.
void UpdateImageSize(AM_MEDIA_TYPE* mt) {
    BITMAPINFOHEADER& bih = VideoInfoOf(mt)->bmiHeader;
    const LONG height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    // WIDTHBYTES takes bits and rounds each row up to a multiple of 4 bytes. For 720 x 480 at 16
    // bits: 11520 bits give 1440 bytes a row, 691200 in all. A negative height marks a top-down
    // picture, hence the absolute value above.
    bih.biSizeImage = WIDTHBYTES(static_cast<DWORD>(bih.biWidth) * bih.biBitCount) * static_cast<DWORD>(height);
    if (mt->bFixedSizeSamples || mt->lSampleSize) mt->lSampleSize = bih.biSizeImage;
}

void SetFrameSize(AM_MEDIA_TYPE* mt, LONG width, LONG height) {
    VideoInfoOf(mt)->bmiHeader.biWidth = width;
    VideoInfoOf(mt)->bmiHeader.biHeight = height;
    UpdateImageSize(mt);
}

}  // namespace

// Stops the graph, drops the old logo chain, sets the format and then picks m_pVideoSource: the
// device or DV decoder itself, or the end of a newly inserted logo chain. If the insertion fails,
// the source stays the plain filter. The source is set even when the format could not be.
BOOL CCaptureEngine::SetCaptureSize(int* width, int* height, BOOL anyWidth) {
    if (!m_pVideoCapture) return FALSE;
    if (!Stop(TRUE)) return FALSE;
    // An idle engine may still hold the chain of the last size: it is made anew.
    if (m_pLogoFilter || m_pInvertFilter) RemoveLogoFilters();

    BOOL formatSet = TRUE;
    if (m_isDv != 1) {
        formatSet = SetAnalogCaptureFormat(width, height, anyWidth);
        m_pVideoSource = m_pVideoCapture;
        if (!IsVpDevice() && m_logoEnabled) {
            IBaseFilter* end = m_pVideoCapture;
            if (InsertLogoChain(m_pVideoCapture, &end)) m_pVideoSource = end;
        }
    } else {
        // A missing height counts as 0 and so selects the quarter resolution.
        SetDvResolution(height ? *height : 0);
        m_pVideoSource = m_pDvDecoder;
        if (m_logoEnabled && m_pDvDecoder) {
            IBaseFilter* end = m_pDvDecoder;
            if (InsertLogoChain(m_pDvDecoder, &end)) m_pVideoSource = end;
        }
    }
    // A device whose format cannot even be read has no size to report.
    return formatSet;
}

// Width and height go in as the wish and come out as what the device reports. TRUE does not mean
// the wish was met: if no size is accepted, the device's current one is returned.
BOOL CCaptureEngine::SetAnalogCaptureFormat(int* width, int* height, BOOL anyWidth) {
    if (!width || !height) return FALSE;
    SetVideoStandard(m_videoStandard);
    if (!m_pStreamConfig) return FALSE;

    AM_MEDIA_TYPE* mt = nullptr;
    if (FAILED(m_pStreamConfig->GetFormat(&mt)) || !mt) return FALSE;
    if (!IsEqualGUID(mt->formattype, FORMAT_VideoInfo) || !mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER)) {
        DeleteMediaType(mt);
        return FALSE;
    }
    // Points into the block owned by mt, so it must not be used after DeleteMediaType.
    BITMAPINFOHEADER& bih = VideoInfoOf(mt)->bmiHeader;

    // An uncompressed format the preview and the encoders take.
    const GUID savedSubtype = mt->subtype;
    const WORD savedBitCount = bih.biBitCount;
    const DWORD savedCompression = bih.biCompression;
    bool formatTaken = false;
    // Only the pixel format changes here, at the device's present size, so a refused size cannot
    // be mistaken for a refused format.
    for (const CaptureFormatRow& row : kCaptureFormats) {
        mt->subtype = *row.subtype;
        bih.biBitCount = row.bitCount;
        bih.biCompression = row.compression;
        UpdateImageSize(mt);
        if (SUCCEEDED(m_pStreamConfig->SetFormat(mt))) {
            formatTaken = true;
            break;
        }
    }
    // Back to the device's own format, so that the size attempts below do not carry the last
    // refused one.
    if (!formatTaken) {
        mt->subtype = savedSubtype;
        bih.biBitCount = savedBitCount;
        bih.biCompression = savedCompression;
        UpdateImageSize(mt);
    }

    SetFrameSize(mt, *width, *height);
    if (FAILED(m_pStreamConfig->SetFormat(mt))) {
        const bool is525 = Uses525LineTable(m_videoStandard);
        const FrameSize* table = is525 ? k525LineSizes : k625LineSizes;
        const int rows =
            is525 ? static_cast<int>(std::size(k525LineSizes)) : static_cast<int>(std::size(k625LineSizes));
        // Without a matching row the search starts at the largest size. On the 625-line table, 400
        // x 240 with anyWidth starts at 320 x 240; without anyWidth nothing matches and it starts
        // at 720 x 576.
        int first = 0;
        for (int i = 0; i < rows; ++i) {
            if (table[i].height == *height && (anyWidth || table[i].width == *width)) {
                first = i;
                break;
            }
        }
        for (int i = first; i < rows; ++i) {
            SetFrameSize(mt, table[i].width, table[i].height);
            if (SUCCEEDED(m_pStreamConfig->SetFormat(mt))) break;
        }
    }
    DeleteMediaType(mt);

    // Read back because a fallback row may have replaced the requested size.
    mt = nullptr;
    if (FAILED(m_pStreamConfig->GetFormat(&mt)) || !mt) return FALSE;
    if (mt->pbFormat && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        *width = VideoInfoOf(mt)->bmiHeader.biWidth;
        *height = VideoInfoOf(mt)->bmiHeader.biHeight;
    }
    DeleteMediaType(mt);

    // Judged by the size obtained, not the one asked for: 480 or 576 lines turn it on if allowed,
    // 288 do not.
    m_downSampleActive = *height >= 480 && m_downSampleAllowed;
    return TRUE;
}

// 480 lines or more give full, 240 to 479 half (288, for example), fewer quarter. The down-sample
// flag is set before the decoder is looked up, so it holds even when none is found.
void CCaptureEngine::SetDvResolution(int height) {
    int resolution;
    if (height >= 480) {
        m_downSampleActive = m_downSampleAllowed;
        resolution = DVRESOLUTION_FULL;
    } else {
        m_downSampleActive = FALSE;
        resolution = height >= 240 ? DVRESOLUTION_HALF : DVRESOLUTION_QUARTER;
    }
    if (!m_pBuilder || !m_pVideoCapture) return;
    IIPDVDec* decoder = nullptr;
    if (SUCCEEDED(
            m_pBuilder->FindInterface(nullptr, m_pVideoCapture, IID_IIPDVDec, reinterpret_cast<void**>(&decoder))) &&
        decoder) {
        decoder->put_IPDisplay(resolution);
        decoder->Release();
    }
}
