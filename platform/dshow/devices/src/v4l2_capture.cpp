// The video capture filter over a V4L2 capture node.
#include "v4l2_capture.h"
#include "v4l2_io.h"

#include <linux/videodev2.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include "analog_in_pin.h"
#include "live_stream.h"
#include "v4l2_tuner.h"
#include "video_formats.h"

namespace dshow::devices {

// {5B0E2C1A-9D44-4F6E-8C3B-7A1D2E9F4C60}
const CLSID CLSID_LumetraV4l2Capture = {0x5b0e2c1a, 0x9d44, 0x4f6e, {0x8c, 0x3b, 0x7a, 0x1d, 0x2e, 0x9f, 0x4c, 0x60}};

namespace {

// Exposes a V4L2 capture node as a DirectShow source filter. The filter opens the node and lends
// its descriptor to the capture pin, whose constructor probes the node and fills a list of formats
// and sizes. SetFormat picks one entry of that list, and going active programs it into the driver,
// maps the driver's buffers and starts the stream. FillChunk then waits for a frame, copies it
// into a media sample and hands the buffer back. The descriptor must outlive the pins, since they
// still issue ioctls while being destroyed.
int Ioctl(int fd, unsigned long request, void* arg) { return V4l2Ioctl(fd, request, arg); }

// The pixel formats the suite captures, as V4L2 names them.
struct PixelMap {
    uint32_t fourcc;
    const GUID* subtype;
};
// The order counts: the constructor fills m_caps in this order, so a node offering YUYV has it at
// index 0, the default when the driver's own format matches no entry.
const PixelMap kPixels[] = {{V4L2_PIX_FMT_YUYV, &MEDIASUBTYPE_YUY2},
                            {V4L2_PIX_FMT_UYVY, &MEDIASUBTYPE_UYVY},
                            {V4L2_PIX_FMT_BGR24, &MEDIASUBTYPE_RGB24}};

// AnalogVideoStandard bits and the V4L2 standards they stand for.
struct StandardMap {
    LONG analog;
    // Can hold several bits: PAL_B covers both B and B1, so it is tested with & and handed to the
    // driver as a set.
    v4l2_std_id v4l2;
};
// get_TVFormat takes the first row that overlaps the driver's value, so the order decides what a
// multi-bit value is reported as.
const StandardMap kStandards[] = {
    {AnalogVideo_NTSC_M, V4L2_STD_NTSC_M},
    {AnalogVideo_NTSC_M_J, V4L2_STD_NTSC_M_JP},
    {AnalogVideo_NTSC_433, V4L2_STD_NTSC_443},
    {AnalogVideo_PAL_B, V4L2_STD_PAL_B | V4L2_STD_PAL_B1},
    {AnalogVideo_PAL_D, V4L2_STD_PAL_D | V4L2_STD_PAL_D1},
    {AnalogVideo_PAL_G, V4L2_STD_PAL_G},
    {AnalogVideo_PAL_H, V4L2_STD_PAL_H},
    {AnalogVideo_PAL_I, V4L2_STD_PAL_I},
    {AnalogVideo_PAL_M, V4L2_STD_PAL_M},
    {AnalogVideo_PAL_N, V4L2_STD_PAL_N},
    {AnalogVideo_PAL_60, V4L2_STD_PAL_60},
    {AnalogVideo_PAL_N_COMBO, V4L2_STD_PAL_Nc},
    {AnalogVideo_SECAM_B, V4L2_STD_SECAM_B},
    {AnalogVideo_SECAM_D, V4L2_STD_SECAM_D},
    {AnalogVideo_SECAM_G, V4L2_STD_SECAM_G},
    {AnalogVideo_SECAM_H, V4L2_STD_SECAM_H},
    {AnalogVideo_SECAM_K, V4L2_STD_SECAM_K},
    {AnalogVideo_SECAM_K1, V4L2_STD_SECAM_K1},
    {AnalogVideo_SECAM_L, V4L2_STD_SECAM_L},
    {AnalogVideo_SECAM_L1, V4L2_STD_SECAM_LC},
};

// VideoProcAmpProperty values and their V4L2 controls.
const uint32_t kProcAmpControls[] = {V4L2_CID_BRIGHTNESS,
                                     V4L2_CID_CONTRAST,
                                     V4L2_CID_HUE,
                                     V4L2_CID_SATURATION,
                                     V4L2_CID_SHARPNESS,
                                     V4L2_CID_GAMMA,
                                     0,
                                     V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                                     V4L2_CID_BACKLIGHT_COMPENSATION,
                                     V4L2_CID_GAIN};

// One fixed frame size in one pixel format. The subtype describes it to DirectShow and the fourcc
// describes it to the driver.
struct Capability {
    const VideoSubtype* subtype;
    uint32_t fourcc;
    LONG width, height;
};

struct Buffer {
    // MAP_FAILED marks an entry that was never mapped, so StopStreaming can clean up after a start
    // that failed halfway.
    void* data = MAP_FAILED;
    size_t length = 0;
};

class V4l2Filter;

// Besides streaming, the pin answers for the format list, the video standard and the picture
// controls. All of them act on the same descriptor, and m_formatLock guards just the choice of
// format.
class V4l2CapturePin : public LiveStream, public IAMStreamConfig, public IAMAnalogVideoDecoder, public IAMVideoProcAmp {
public:
    V4l2CapturePin(HRESULT* phr, LiveSource* filter, int fd);
    // Covers destruction without a preceding Inactive. After a normal stop this does nothing.
    ~V4l2CapturePin() override { StopStreaming(); }

    // Several bases bring their own IUnknown, so these three forward to LiveStream and the object
    // has a single identity and reference count.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return LiveStream::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return LiveStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return LiveStream::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IAMStreamConfig)) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        if (IsEqualIID(riid, IID_IAMVideoProcAmp)) return GetInterface(static_cast<IAMVideoProcAmp*>(this), ppv);
        // Offered only when the node answered VIDIOC_G_STD at construction, so a node without
        // analog standards does not show a decoder.
        if (m_hasStandards && IsEqualIID(riid, IID_IAMAnalogVideoDecoder))
            return GetInterface(static_cast<IAMAnalogVideoDecoder*>(this), ppv);
        // The tuner is a separate object. IAMTVTuner derives from IAMTuner, so one pointer serves
        // both requests.
        if (m_tuner && (IsEqualIID(riid, IID_IAMTVTuner) || IsEqualIID(riid, IID_IAMTuner)))
            return GetInterface(static_cast<IAMTVTuner*>(m_tuner.get()), ppv);
        return LiveStream::NonDelegatingQueryInterface(riid, ppv);
    }
    using LiveStream::Get;
    using LiveStream::Set;

    // Offers a single type, the one SetFormat selected, so a connection cannot settle on another
    // size behind its back.
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0) return E_INVALIDARG;
        // The empty check also protects the index below, as m_current is 0 even when there are no
        // capabilities.
        if (position > 0 || m_caps.empty()) return VFW_S_NO_MORE_ITEMS;
        CAutoLock lock(&m_formatLock);
        *mt = TypeOf(m_caps[m_current]);
        return S_OK;
    }
    // Accepts only the current subtype at the current width and height. The format length is
    // checked before the block is read as a VIDEOINFOHEADER.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        CMediaType mine;
        if (GetMediaType(0, &mine) != S_OK) return E_FAIL;
        if (!IsEqualGUID(*mt->Subtype(), *mine.Subtype()) || mt->FormatLength() < sizeof(VIDEOINFOHEADER) ||
            !IsEqualGUID(*mt->FormatType(), FORMAT_VideoInfo))
            return E_INVALIDARG;
        const auto* a = reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format());
        const auto* b = reinterpret_cast<const VIDEOINFOHEADER*>(mine.Format());
        return a->bmiHeader.biWidth == b->bmiHeader.biWidth && a->bmiHeader.biHeight == b->bmiHeader.biHeight
                   ? S_OK
                   : E_INVALIDARG;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
        CMediaType mt;
        if (GetMediaType(0, &mt) != S_OK) return E_FAIL;
        return SetAllocatorExactly(alloc, request, 4, static_cast<LONG>(mt.GetSampleSize()));
    }

    // The driver's buffers have to be mapped and queued before the base goes active, because
    // FillChunk reads them. If the base fails, the driver is stopped again.
    HRESULT Active() override {
        HRESULT hr = StartStreaming();
        if (FAILED(hr)) return hr;
        hr = LiveStream::Active();
        if (FAILED(hr)) StopStreaming();
        return hr;
    }
    // The reverse order of Active: the base stops first, then the mappings that FillChunk copies
    // from are removed.
    HRESULT Inactive() override {
        HRESULT hr = LiveStream::Inactive();
        StopStreaming();
        return hr;
    }

    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        // The driver's format and buffer sizes are fixed while streaming, so a change is refused
        // until the stream stops.
        if (Streaming()) return VFW_E_NOT_STOPPED;
        // A null type leaves the current format as it is and counts as success.
        if (!pmt) return S_OK;
        if (!IsEqualGUID(pmt->formattype, FORMAT_VideoInfo) || pmt->cbFormat < sizeof(VIDEOINFOHEADER) ||
            !pmt->pbFormat)
            return VFW_E_INVALIDMEDIATYPE;
        const BITMAPINFOHEADER& bih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader;
        // Looks for a capability with the same subtype, depth, compression and size. The height's
        // sign is ignored in the match, and the type put to use is the one built from the
        // capability, not the caller's block.
        for (size_t i = 0; i < m_caps.size(); ++i) {
            const Capability& c = m_caps[i];
            if (IsEqualGUID(*c.subtype->subtype, pmt->subtype) && bih.biBitCount == c.subtype->bitCount &&
                bih.biCompression == c.subtype->compression && bih.biWidth == c.width &&
                std::abs(bih.biHeight) == c.height) {
                // A connected peer is asked before anything changes, so a refusal leaves the old
                // format in force. Any answer but S_OK counts as a refusal.
                IPin* peer = GetConnected();
                CMediaType next = TypeOf(c);
                if (peer && peer->QueryAccept(&next) != S_OK) return VFW_E_INVALIDMEDIATYPE;
                {
                    // Held just for the store, so the calls into the peer and the graph run
                    // without the lock.
                    CAutoLock lock(&m_formatLock);
                    m_current = i;
                }
                // The connection still carries the old type. Reconnecting comes after m_current is
                // set, so that GetMediaType already offers the new one.
                if (peer)
                    if (IFilterGraph* graph = m_pFilter->GetFilterGraph())
                        return graph->Reconnect(static_cast<IPin*>(this));
                return S_OK;
            }
        }
        return VFW_E_INVALIDMEDIATYPE;
    }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt) return E_POINTER;
        CMediaType mt;
        if (GetMediaType(0, &mt) != S_OK) return E_FAIL;
        *ppmt = CreateMediaType(&mt);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override {
        if (!count || !size) return E_POINTER;
        *count = static_cast<int>(m_caps.size());
        *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    }
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* caps) override {
        if (!ppmt || !caps) return E_POINTER;
        // S_FALSE tells a caller that counts upwards that the list has ended, while a negative
        // index gets the same answer.
        if (index < 0 || static_cast<size_t>(index) >= m_caps.size()) return S_FALSE;
        const Capability& c = m_caps[static_cast<size_t>(index)];
        CMediaType mt = TypeOf(c);
        *ppmt = CreateMediaType(&mt);
        VIDEO_STREAM_CONFIG_CAPS v{};
        v.guid = FORMAT_VideoInfo;
        v.VideoStandard = static_cast<ULONG>(AvailableStandards());
        v.InputSize = {c.width, c.height};
        // Each capability is one exact size, so minimum and maximum are equal and no scaling or
        // cropping is advertised.
        v.MinCroppingSize = v.MaxCroppingSize = v.MinOutputSize = v.MaxOutputSize = {c.width, c.height};
        v.CropGranularityX = v.CropGranularityY = v.OutputGranularityX = v.OutputGranularityY = 1;
        v.CropAlignX = v.CropAlignY = 1;
        v.MinFrameInterval = v.MaxFrameInterval = FrameTime();
        // The caller passes plain bytes, so the structure is built locally and copied, which asks
        // nothing of the buffer's alignment.
        std::memcpy(caps, &v, sizeof(v));
        return S_OK;
    }

    // IAMAnalogVideoDecoder
    STDMETHODIMP get_AvailableTVFormats(LONG* standards) override {
        if (!standards) return E_POINTER;
        *standards = AvailableStandards();
        return S_OK;
    }
    // Takes exactly one standard of the table. A combination of flags matches no row and gives
    // E_INVALIDARG.
    STDMETHODIMP put_TVFormat(LONG standard) override {
        for (const StandardMap& s : kStandards)
            if (s.analog == standard) {
                v4l2_std_id id = s.v4l2;
                return Ioctl(m_fd, VIDIOC_S_STD, &id) == 0 ? S_OK : E_FAIL;
            }
        return E_INVALIDARG;
    }
    STDMETHODIMP get_TVFormat(LONG* standard) override {
        if (!standard) return E_POINTER;
        v4l2_std_id id = 0;
        if (Ioctl(m_fd, VIDIOC_G_STD, &id) != 0) return E_FAIL;
        *standard = 0;
        for (const StandardMap& s : kStandards)
            if (id & s.v4l2) {
                *standard = s.analog;
                break;
            }
        return S_OK;
    }
    // The lock state is part of the input's description, so the selected input's index is fetched
    // first and that input is then enumerated for its status. Either a missing signal or a missing
    // horizontal lock reports 0.
    STDMETHODIMP get_HorizontalLocked(LONG* locked) override {
        if (!locked) return E_POINTER;
        int index = 0;
        v4l2_input input{};
        if (Ioctl(m_fd, VIDIOC_G_INPUT, &index) != 0) return E_FAIL;
        input.index = static_cast<__u32>(index);
        if (Ioctl(m_fd, VIDIOC_ENUMINPUT, &input) != 0) return E_FAIL;
        *locked = (input.status & (V4L2_IN_ST_NO_H_LOCK | V4L2_IN_ST_NO_SIGNAL)) ? 0 : 1;
        return S_OK;
    }
    // VCR locking and output enable have no driver counterpart here: the setters accept any value
    // and the getters return constants.
    STDMETHODIMP put_VCRHorizontalLocking(LONG) override { return S_OK; }
    STDMETHODIMP get_VCRHorizontalLocking(LONG* value) override {
        if (!value) return E_POINTER;
        *value = 0;
        return S_OK;
    }
    STDMETHODIMP get_NumberOfLines(LONG* lines) override {
        if (!lines) return E_POINTER;
        v4l2_std_id id = 0;
        if (Ioctl(m_fd, VIDIOC_G_STD, &id) != 0) return E_FAIL;
        *lines = (id & V4L2_STD_525_60) ? 525 : 625;
        return S_OK;
    }
    STDMETHODIMP put_OutputEnable(LONG) override { return S_OK; }
    STDMETHODIMP get_OutputEnable(LONG* value) override {
        if (!value) return E_POINTER;
        *value = 1;
        return S_OK;
    }

    // IAMVideoProcAmp
    STDMETHODIMP GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step, LONG* fallback,
                          LONG* flags) override {
        if (!minimum || !maximum || !step || !fallback || !flags) return E_POINTER;
        v4l2_queryctrl q{};
        // Limits and default are passed on in the driver's own units, without scaling, so Set and
        // Get use the same numbers.
        if (!QueryControl(property, &q)) return E_PROP_ID_UNSUPPORTED;
        *minimum = q.minimum;
        *maximum = q.maximum;
        *step = q.step;
        *fallback = q.default_value;
        *flags = VideoProcAmp_Flags_Manual;
        return S_OK;
    }
    STDMETHODIMP Set(LONG property, LONG value, LONG) override {
        v4l2_queryctrl q{};
        if (!QueryControl(property, &q)) return E_PROP_ID_UNSUPPORTED;
        // Checked here so that a value out of range is an error and not left to the driver, which
        // may clamp it silently.
        if (value < q.minimum || value > q.maximum) return E_INVALIDARG;
        v4l2_control c{q.id, value};
        return Ioctl(m_fd, VIDIOC_S_CTRL, &c) == 0 ? S_OK : E_FAIL;
    }
    STDMETHODIMP Get(LONG property, LONG* value, LONG* flags) override {
        if (!value || !flags) return E_POINTER;
        v4l2_queryctrl q{};
        if (!QueryControl(property, &q)) return E_PROP_ID_UNSUPPORTED;
        // The id comes from the queried control, and the driver fills in the value that starts as
        // 0.
        v4l2_control c{q.id, 0};
        if (Ioctl(m_fd, VIDIOC_G_CTRL, &c) != 0) return E_FAIL;
        *value = c.value;
        *flags = VideoProcAmp_Flags_Manual;
        return S_OK;
    }

protected:
    // The driver sets the pace: FillChunk waits in poll until a frame is there.
    bool PacedByClock() const override { return false; }
    REFERENCE_TIME ChunkTime() override { return FrameTime(); }

    // Delivers one frame: wait, dequeue, copy row by row, requeue, stamp. S_FALSE means no frame
    // this time, and E_FAIL means the device failed.
    HRESULT FillChunk(IMediaSample* sample, LONGLONG) override {
        pollfd p{m_fd, POLLIN, 0};
        // The wait is limited to 100 ms so that control returns to the caller even when the source
        // delivers nothing. A timeout or an interrupted wait is not an error.
        const int ready = poll(&p, 1, 100);
        if (ready <= 0) return ready < 0 && errno != EINTR ? E_FAIL : S_FALSE;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        // The descriptor is non-blocking, so EAGAIN can still occur after poll and is treated like
        // a timeout.
        if (Ioctl(m_fd, VIDIOC_DQBUF, &b) != 0) return errno == EAGAIN ? S_FALSE : E_FAIL;
        CMediaType mt;
        GetMediaType(0, &mt);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
        const LONG w = vih->bmiHeader.biWidth, h = vih->bmiHeader.biHeight;
        // Bytes of picture in a row: 720 pixels at 16 bits give 1440.
        const size_t row = static_cast<size_t>(w) * vih->bmiHeader.biBitCount / 8;
        BYTE* out = nullptr;
        sample->GetPointer(&out);
        // Only RGB24 uses BI_RGB here, so the YUV formats keep the driver's top-down order. For
        // RGB with 480 rows, driver row 0 lands in output row 479.
        const bool dibRgb = vih->bmiHeader.biCompression == BI_RGB;
        const auto* in = static_cast<const BYTE*>(m_buffers[b.index].data);
        // The driver may pad its rows. With a stride of 1536 and a row of 1440, reading advances
        // by 1536 while 1440 bytes are copied. A reported stride of 0 means unpadded rows.
        const size_t stride = m_bytesPerLine ? m_bytesPerLine : row;
        // Rows as the driver filled them; an RGB DIB is bottom-up.
        for (LONG y = 0; y < h && (static_cast<size_t>(y) + 1) * stride <= b.bytesused &&
                         (static_cast<size_t>(y) + 1) * row <= static_cast<size_t>(sample->GetSize());
             ++y)
            std::memcpy(out + (dibRgb ? h - 1 - y : y) * row, in + y * stride, row);
        sample->SetActualDataLength(static_cast<LONG>(row * h));
        // Must follow the copy, since the driver may overwrite the buffer from here on. Without it
        // the driver would run out of buffers after a few frames.
        Ioctl(m_fd, VIDIOC_QBUF, &b);
        CRefTime now;
        if (m_live->StreamTime(now) == S_OK) {
            // The frame is taken to have ended now and to have begun one frame time earlier. At
            // 500000 in 525-line mode it starts at 166333; at 200000 the start would be negative
            // and becomes 0.
            REFERENCE_TIME start = now - FrameTime(), stop = now;
            if (start < 0) start = 0;
            sample->SetTime(&start, &stop);
        }
        return S_OK;
    }

private:
    // The capability gives the size and m_is525 the standard, so each standard is reduced to
    // NTSC_M or PAL_B for the type's timing.
    CMediaType TypeOf(const Capability& c) const {
        CMediaType mt = MakeVideoType(*c.subtype, c.width, c.height, m_is525 ? AnalogVideo_NTSC_M : AnalogVideo_PAL_B);
        return mt;
    }
    // In units of 100 ns: 33.3667 ms is about 29.97 frames a second, and 40 ms is 25.
    REFERENCE_TIME FrameTime() const { return m_is525 ? 333667 : 400000; }
    // Enumerates until the driver refuses an index, which also yields 0 for a node without
    // standards. One driver entry can set several flags, as a general PAL entry does.
    LONG AvailableStandards() const {
        LONG all = 0;
        v4l2_standard s{};
        for (s.index = 0; Ioctl(m_fd, VIDIOC_ENUMSTD, &s) == 0; ++s.index)
            for (const StandardMap& m : kStandards)
                if (s.id & m.v4l2) all |= m.analog;
        return all;
    }
    // The property value is the index into kProcAmpControls, so 0 to 9 are in range, and 6 fails
    // because its entry is 0, meaning no control. A control the driver marks disabled counts as
    // unsupported too.
    bool QueryControl(LONG property, v4l2_queryctrl* q) const {
        if (property < 0 || property >= static_cast<LONG>(std::size(kProcAmpControls)) || !kProcAmpControls[property])
            return false;
        q->id = kProcAmpControls[property];
        return Ioctl(m_fd, VIDIOC_QUERYCTRL, q) == 0 && !(q->flags & V4L2_CTRL_FLAG_DISABLED);
    }

    // Follows the order V4L2 demands: set the format, request buffers sized for it, map and queue
    // each one, then switch the stream on. Each failure after the buffers are granted goes through
    // StopStreaming.
    HRESULT StartStreaming() {
        if (m_caps.empty()) return E_FAIL;
        Capability c;
        {
            CAutoLock lock(&m_formatLock);
            c = m_caps[m_current];
        }
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = static_cast<__u32>(c.width);
        f.fmt.pix.height = static_cast<__u32>(c.height);
        f.fmt.pix.pixelformat = c.fourcc;
        f.fmt.pix.field = V4L2_FIELD_ANY;
        // VIDIOC_S_FMT may succeed with an adjusted size or format. The result is compared with
        // the request, because the pin has already promised the exact type downstream.
        if (Ioctl(m_fd, VIDIOC_S_FMT, &f) != 0 || f.fmt.pix.width != static_cast<__u32>(c.width) ||
            f.fmt.pix.height != static_cast<__u32>(c.height) || f.fmt.pix.pixelformat != c.fourcc)
            return VFW_E_INVALIDMEDIATYPE;
        m_bytesPerLine = f.fmt.pix.bytesperline;
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // The driver may grant a different number than asked for, so everything below uses the
        // returned count.
        if (Ioctl(m_fd, VIDIOC_REQBUFS, &req) != 0 || req.count == 0) return E_FAIL;
        m_buffers.assign(req.count, Buffer{});
        for (__u32 i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (Ioctl(m_fd, VIDIOC_QUERYBUF, &b) != 0) return StopStreaming(), E_FAIL;
            m_buffers[i].length = b.length;
            m_buffers[i].data = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, b.m.offset);
            // An empty buffer must be queued before the driver can fill it, so all of them are
            // handed over before the stream starts.
            if (m_buffers[i].data == MAP_FAILED || Ioctl(m_fd, VIDIOC_QBUF, &b) != 0) return StopStreaming(), E_FAIL;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(m_fd, VIDIOC_STREAMON, &type) != 0) return StopStreaming(), E_FAIL;
        m_streaming = true;
        return S_OK;
    }

    // Stops the driver, unmaps, then frees the buffers, in that order, as a driver can refuse to
    // free buffers that are still mapped. It also undoes a partial start, and a repeated call
    // finds the flag false and the list empty.
    void StopStreaming() {
        if (m_streaming) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
            m_streaming = false;
        }
        for (Buffer& b : m_buffers)
            if (b.data != MAP_FAILED) munmap(b.data, b.length);
        if (!m_buffers.empty()) {
            // The count stays 0, which asks the driver to release its buffers and so allows a new
            // format.
            v4l2_requestbuffers req{};
            req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            req.memory = V4L2_MEMORY_MMAP;
            Ioctl(m_fd, VIDIOC_REQBUFS, &req);
        }
        m_buffers.clear();
    }

    // Borrowed from V4l2Filter, which closes it after the pins are deleted.
    int m_fd;
    std::vector<Capability> m_caps;
    // Index into m_caps, read and written under m_formatLock once the pin is in use.
    size_t m_current = 0;
    // Decides the frame time and the standard in the media type. Set at construction.
    bool m_is525 = true;
    bool m_hasStandards = false;
    std::unique_ptr<V4l2TvTuner> m_tuner;
    bool m_streaming = false;
    // The driver's row stride from the last StartStreaming, or 0 if it gave none.
    size_t m_bytesPerLine = 0;
    // Indexed by the driver's buffer number, so the position of an entry must not change while
    // streaming.
    std::vector<Buffer> m_buffers;
    CCritSec m_formatLock;
};

// Probes the node once for standards, tuner, formats and sizes. An empty capability list is not
// reported as an error here; GetMediaType and StartStreaming deal with it.
V4l2CapturePin::V4l2CapturePin(HRESULT* phr, LiveSource* filter, int fd)
    : LiveStream(TEXT("V4L2 capture pin"), phr, filter, u"Capture", PIN_CATEGORY_CAPTURE), m_fd(fd) {
    v4l2_std_id id = 0;
    m_hasStandards = Ioctl(fd, VIDIOC_G_STD, &id) == 0;
    int tunerInput = 0;
    unsigned tuner = 0;
    if (FindV4l2Tuner(fd, &tunerInput, &tuner))
        m_tuner = std::make_unique<V4l2TvTuner>(static_cast<IAMStreamConfig*>(this), fd, tunerInput, tuner);
    // A node without analog standards is treated as 525-line and so gets the 29.97 frame timing.
    m_is525 = !m_hasStandards || (id & V4L2_STD_525_60);
    // Every size of every offered format; stepwise sizes become the usual capture sizes in range.
    for (const PixelMap& p : kPixels) {
        v4l2_fmtdesc d{};
        d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        bool offered = false;
        for (d.index = 0; Ioctl(fd, VIDIOC_ENUM_FMT, &d) == 0; ++d.index)
            if (d.pixelformat == p.fourcc) offered = true;
        if (!offered) continue;
        const VideoSubtype* s = FindSubtype(*p.subtype);
        v4l2_frmsizeenum fs{};
        fs.pixel_format = p.fourcc;
        for (fs.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &fs) == 0; ++fs.index) {
            // Discrete sizes come one per index, so the enumeration goes on until the driver
            // refuses.
            if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                m_caps.push_back(
                    {s, p.fourcc, static_cast<LONG>(fs.discrete.width), static_cast<LONG>(fs.discrete.height)});
                continue;
            }
            // A range has no list of sizes, so the known capture sizes of both standards are tried
            // against its limits. The duplicate test keeps a size that both standards share from
            // being listed twice.
            for (LONG standard : {AnalogVideo_NTSC_M, AnalogVideo_PAL_B})
                for (const SIZE& size : CaptureSizesOf(standard))
                    if (size.cx >= static_cast<LONG>(fs.stepwise.min_width) &&
                        size.cx <= static_cast<LONG>(fs.stepwise.max_width) &&
                        size.cy >= static_cast<LONG>(fs.stepwise.min_height) &&
                        size.cy <= static_cast<LONG>(fs.stepwise.max_height) &&
                        std::none_of(m_caps.begin(), m_caps.end(), [&](const Capability& c) {
                            return c.fourcc == p.fourcc && c.width == size.cx && c.height == size.cy;
                        }))
                        m_caps.push_back({s, p.fourcc, size.cx, size.cy});
            // A stepwise or continuous range is described by a single entry, so there is nothing
            // further to enumerate.
            break;
        }
    }
    // Start from the driver's own format when it is one of ours.
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Without a match m_current stays 0, the first capability found.
    if (Ioctl(fd, VIDIOC_G_FMT, &f) == 0)
        for (size_t i = 0; i < m_caps.size(); ++i)
            if (m_caps[i].fourcc == f.fmt.pix.pixelformat && m_caps[i].width == static_cast<LONG>(f.fmt.pix.width) &&
                m_caps[i].height == static_cast<LONG>(f.fmt.pix.height))
                m_current = i;
}

// Owns the descriptor and, through the base's pin list, the pins.
class V4l2Filter : public AnalogSource {
public:
    V4l2Filter(const std::string& path, HRESULT* phr)
        : AnalogSource(TEXT("V4L2 capture"), CLSID_LumetraV4l2Capture, phr) {
        // Non-blocking, so that dequeuing in FillChunk cannot hang, and close-on-exec, so that
        // child processes do not keep the device open.
        m_fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            if (phr) *phr = E_FAIL;
            return;
        }
        // The pointer is not kept: the destructor reaches the pin through m_paStreams.
        new V4l2CapturePin(phr, this, m_fd);
        v4l2_input input{};
        // Asks about input 0 only: a node that describes it gets the analog input pin, to which
        // the crossbar connects.
        if (Ioctl(m_fd, VIDIOC_ENUMINPUT, &input) == 0) AddAnalogInput(phr);
    }
    // The loop deletes from the end and relies on each pin taking itself off the list, which
    // lowers m_iPins.
    ~V4l2Filter() override {
        // The pins go first: the capture pin stops streaming on the descriptor.
        DropAnalogInput();
        while (m_iPins != 0) delete m_paStreams[m_iPins - 1];
        if (m_fd >= 0) close(m_fd);
    }

private:
    // The node's inputs join the graph as a crossbar upstream of the analog input.
    IBaseFilter* CreateCrossbar() override { return CreateV4l2Crossbar(m_fd); }
    const char16_t* CrossbarName() const override { return u"Crossbar"; }

    int m_fd = -1;
};

}  // namespace

std::vector<V4l2Node> ListV4l2Nodes() {
    std::vector<V4l2Node> nodes;
    // Numbers can have gaps, so a node that fails to open is skipped and does not end the search.
    for (int n = 0; n < 64; ++n) {
        const std::string path = "/dev/video" + std::to_string(n);
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability cap{};
        if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            // When per-node capabilities are present, the general field describes the whole
            // device. Using it would list nodes that do not capture themselves, such as a metadata
            // node beside the video one.
            const __u32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
            if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING))
                nodes.push_back(
                    {path, std::string(reinterpret_cast<const char*>(cap.card),
                                       strnlen(reinterpret_cast<const char*>(cap.card), sizeof(cap.card)))});
        }
        close(fd);
    }
    return nodes;
}

// On success the caller owns the one remaining reference. On failure *ppv is null and the filter
// is gone.
HRESULT CreateV4l2Capture(const std::string& path, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    HRESULT hr = S_OK;
    auto* filter = new V4l2Filter(path, &hr);
    // Keeps the filter alive through the query. The release below then leaves only the caller's
    // reference, or destroys the filter if construction or the query failed.
    filter->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = filter->NonDelegatingQueryInterface(riid, ppv);
    filter->NonDelegatingRelease();
    return hr;
}

}  // namespace dshow::devices
