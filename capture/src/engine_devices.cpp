// What the engine answers about its devices: device lists, the analog devices with
// inputs, tuner, crossbar and signal, input routing, the video window, the capture
// sizes a device offers and the running object table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include "capture/capture_engine.h"
#include "capture/device_lookup.h"
#include "capture/sound_card_manager.h"
#include "device_names.h"
#include "mfc/afxwin.h"
#include "user/user.h"
#include "dshow/base/mtype.h"

namespace {

// Answers questions about the capture devices and does the routing and window work that depends on
// them. Input queries and routing work on m_pCrossbar, while the tuner and signal queries fetch
// their interface through FindCaptureInterface at each call. ListCaptureSizes reduces what the
// stream configuration offers to the standard frame sizes tabled below. AddToRot and RemoveFromRot
// are a pair joined by m_rotRegister. CountAnalogInputDevices opens and closes the devices in
// turn, so it drops whatever was open before.
struct StandardSize {
    int32_t width;
    int32_t height;
};

// Both branches of ListCaptureSizes use this table: as a filter for the sizes a device names
// itself, or as the candidates tested against its cropping limits.
const StandardSize kStandardSizes[] = {{176, 144}, {240, 176}, {320, 240}, {352, 240}, {352, 288},
                                       {480, 480}, {480, 576}, {640, 480}, {720, 480}, {720, 576}};

bool IsStandardSize(const SIZE& size) {
    for (const StandardSize& s : kStandardSizes)
        if (s.width == size.cx && s.height == size.cy) return true;
    return false;
}

// Puts the size into the first free entry unless it is listed already or the list is full.
void AddSize(CaptureSizeEntry* list, int32_t width, int32_t height) {
    // Entries fill from the front without gaps, so reaching a free one proves that the size is not
    // listed further on. ListCaptureSizes relies on the same rule when it counts the used entries.
    for (int i = 0; i < kCaptureSizeEntries; ++i) {
        if (list[i].used && list[i].width == width && list[i].height == height) return;
        if (!list[i].used) {
            list[i].used = TRUE;
            list[i].width = width;
            list[i].height = height;
            return;
        }
    }
}

}  // namespace

// The block holds fixed-size names laid end to end, like the two-dimensional array that
// CountAnalogInputDevices passes. A capacity above kDeviceNameSlots is cut down to it.
int CCaptureEngine::ListVideoDevices(char* slots, int capacity) {
    return ListDeviceFriendlyNames(CLSID_VideoInputDeviceCategory, slots, std::min(capacity, kDeviceNameSlots));
}

int CCaptureEngine::ListAudioDevices(char* slots, int capacity) {
    return ListDeviceFriendlyNames(CLSID_AudioInputDeviceCategory, slots, std::min(capacity, kDeviceNameSlots));
}

// Counts the devices that can be opened and for which HasCrossbar then answers TRUE. The device
// open on entry is closed and not opened again, so the caller has to reopen it.
int CCaptureEngine::CountAnalogInputDevices() {
    g_soundCardManager.Release();
    // A failed refresh only raises a message box; the count goes on.
    if (!g_soundCardManager.Refresh()) AfxMessageBox("No SoundCard", MB_OK);
    Close();
    char names[kDeviceNameSlots][kDeviceNameChars] = {};
    const int devices = ListVideoDevices(&names[0][0], kDeviceNameSlots);
    int count = 0;
    for (int i = 0; i < devices; ++i) {
        // Each successful Open is matched by a Close, so one device is let go before the next is
        // tried. A device that fails to open is simply not counted.
        if (Open(m_hVideoWnd, m_hNotifyWnd, names[i], "NULL", m_videoStandard, FALSE, FALSE)) {
            if (HasCrossbar()) ++count;
            Close();
        }
    }
    return count;
}

BOOL CCaptureEngine::HasTuner() {
    IAMTVTuner* tuner = nullptr;
    if (FAILED(FindCaptureInterface(IID_IAMTVTuner, reinterpret_cast<void**>(&tuner))) || !tuner) return FALSE;
    tuner->Release();
    return TRUE;
}

BOOL CCaptureEngine::HasCrossbar() { return IsAnalog() && HasCrossbarInputs(); }

// An input whose type cannot be read is passed over and the search goes on with the next.
BOOL CCaptureEngine::HasInputType(int kind) {
    LONG count = 0;
    if (!m_pCrossbar || FAILED(m_pCrossbar->GetInputCount(&count))) return FALSE;
    for (LONG i = 0; i < count; ++i) {
        LONG type = 0;
        if (SUCCEEDED(m_pCrossbar->GetInputType(i, &type)) && type == kind) return TRUE;
    }
    return FALSE;
}

BOOL CCaptureEngine::HasDeviceAudio() { return m_deviceAudio; }

BOOL CCaptureEngine::UsesDeviceAudio() { return m_deviceAudio; }

// A DV device counts as locked without a query, and so does a device without an analog decoder
// interface, since there is no lock state to read.
BOOL CCaptureEngine::IsSignalLocked() {
    if (m_isDv == 1) return TRUE;
    if (!m_pVideoCapture || !m_pBuilder) return FALSE;
    IAMAnalogVideoDecoder* decoder = nullptr;
    if (FAILED(FindCaptureInterface(IID_IAMAnalogVideoDecoder, reinterpret_cast<void**>(&decoder))) || !decoder)
        return TRUE;
    // A tuner input has no sync to report until a channel is tuned: it counts as locked.
    LONG locked = 0;
    // When the routed type is unknown GetRoutedInputType gives -1, which is not the tuner, so the
    // decoder is asked. As locked starts at 0, a query that fails without writing it reads as no
    // signal.
    if (GetRoutedInputType() != kInputTuner) decoder->get_HorizontalLocked(&locked);
    else locked = 1;
    decoder->Release();
    return locked != 0;
}

// The result is -1 when there is no crossbar, no input or a failed query, so callers can compare
// it with an input type directly.
int CCaptureEngine::GetRoutedInputType() {
    LONG count = 0, index = 0, type = 0;
    if (!m_pCrossbar || FAILED(m_pCrossbar->GetInputCount(&count)) || count == 0) return -1;
    if (FAILED(m_pCrossbar->GetRoutedIndex(&index)) || FAILED(m_pCrossbar->GetInputType(index, &type))) return -1;
    return type;
}

// Only the first input of the kind is tried; a second one of the same kind cannot be reached
// through this method. FALSE means that none was found or that Route failed.
BOOL CCaptureEngine::RouteInputType(int kind) {
    LONG count = 0;
    if (!m_pCrossbar || FAILED(m_pCrossbar->GetInputCount(&count))) return FALSE;
    for (LONG i = 0; i < count; ++i) {
        LONG type = 0;
        if (SUCCEEDED(m_pCrossbar->GetInputType(i, &type)) && type == kind) return SUCCEEDED(m_pCrossbar->Route(i));
    }
    return FALSE;
}

// Listing also changes the routing: a tuner input is routed when the loop meets it. TRUE comes
// back even when there was nothing to list.
BOOL CCaptureEngine::ListInputNames(char names[][256]) {
    LONG count = 0;
    if (!names || !m_pCrossbar || FAILED(m_pCrossbar->GetInputCount(&count))) return TRUE;
    for (LONG i = 0; i < count; ++i) {
        m_pCrossbar->GetInputName(i, names[i], 256);
        LONG type = 0;
        if (SUCCEEDED(m_pCrossbar->GetInputType(i, &type)) && type == kInputTuner) m_pCrossbar->Route(i);
    }
    return TRUE;
}

HRESULT CCaptureEngine::SetVideoWindow(HWND wnd) {
    if (!m_graphBuilt) return E_FAIL;
    m_hVideoWnd = wnd;
    // The interface is looked up once and kept, so later calls only move the picture to another
    // window.
    if (!m_pVideoWindow) {
        if (!m_pBuilder || !m_pVideoCapture ||
            FAILED(m_pBuilder->FindInterface(nullptr, m_pVideoCapture, IID_IVideoWindow,
                                             reinterpret_cast<void**>(&m_pVideoWindow))) ||
            !m_pVideoWindow) {
            m_pVideoWindow = nullptr;
            return E_FAIL;
        }
    }
    m_pVideoWindow->put_Owner(reinterpret_cast<OAHWND>(wnd));
    m_pVideoWindow->put_AutoShow(OATRUE);
    m_pVideoWindow->put_WindowStyle(WS_CHILD);
    // GetWindowRect answers in screen coordinates, so only the differences are used: a window from
    // 100,50 to 420,290 gives a picture of 320 by 240 at 0,0 of its owner.
    RECT rect = {};
    if (!GetWindowRect(wnd, &rect)) return E_FAIL;
    return m_pVideoWindow->SetWindowPosition(0, 0, rect.right - rect.left, rect.bottom - rect.top);
}

// On FALSE a non-null list is left zeroed, with empty texts. On TRUE the used entries come first,
// sorted by width and then height.
BOOL CCaptureEngine::ListCaptureSizes(CaptureSizeEntry list[kCaptureSizeEntries]) {
    if (!list) return FALSE;
    std::memset(list, 0, sizeof(CaptureSizeEntry) * kCaptureSizeEntries);
    if (!m_pStreamConfig || m_isDv == 1) return FALSE;

    int count = 0, size = 0;
    if (m_pStreamConfig->GetNumberOfCapabilities(&count, &size) != S_OK || count <= 0) return FALSE;
    // The structure is read at its own size whatever the device says it writes.
    std::vector<BYTE> buffer(std::max<size_t>(sizeof(VIDEO_STREAM_CONFIG_CAPS), size > 0 ? size_t(size) : 0));
    // Reads one capability. The buffer is cleared before each call, so fields a device does not
    // write read as zero and not as the previous entry's values. The media type belongs to the
    // caller of GetStreamCaps and is not needed, so it is freed at once.
    auto capsOf = [&](int index, VIDEO_STREAM_CONFIG_CAPS* caps) {
        AM_MEDIA_TYPE* mt = nullptr;
        std::fill(buffer.begin(), buffer.end(), 0);
        const HRESULT hr = m_pStreamConfig->GetStreamCaps(index, &mt, buffer.data());
        if (mt) DeleteMediaType(mt);
        if (hr != S_OK) return false;
        std::memcpy(caps, buffer.data(), sizeof(*caps));
        return true;
    };

    VIDEO_STREAM_CONFIG_CAPS first = {};
    if (!capsOf(0, &first)) return FALSE;
    // Equal cropping limits in the first capability are taken to mean that the device lists
    // separate sizes, so each capability is asked for its own. Otherwise the first one alone is
    // treated as a range.
    if (first.MinCroppingSize.cx == first.MaxCroppingSize.cx && first.MinCroppingSize.cy == first.MaxCroppingSize.cy) {
        for (int j = 0; j < count; ++j) {
            VIDEO_STREAM_CONFIG_CAPS caps = {};
            if (!capsOf(j, &caps)) continue;
            if (IsStandardSize(caps.MinOutputSize)) AddSize(list, caps.MinOutputSize.cx, caps.MinOutputSize.cy);
            if (IsStandardSize(caps.MaxOutputSize)) AddSize(list, caps.MaxOutputSize.cx, caps.MaxOutputSize.cy);
        }
    } else {
        for (const StandardSize& s : kStandardSizes) {
            // A size has to fit the largest cropping and be a multiple of both steps. With 720 by
            // 480 and steps of 16, 352*240 passes as 22 by 15 steps, while 720*576 is too tall. A
            // step of 0 sets no condition and must be tested first, since a remainder by 0 is
            // undefined.
            if (s.width > first.MaxCroppingSize.cx || s.height > first.MaxCroppingSize.cy) continue;
            if (first.CropGranularityX != 0 && s.width % first.CropGranularityX != 0) continue;
            if (first.CropGranularityY != 0 && s.height % first.CropGranularityY != 0) continue;
            AddSize(list, s.width, s.height);
        }
    }

    int used = 0;
    while (used < kCaptureSizeEntries && list[used].used) ++used;
    // Only the used front is sorted; with the free entries included, their zero sizes would move
    // ahead of the real ones.
    std::sort(list, list + used, [](const CaptureSizeEntry& a, const CaptureSizeEntry& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    for (int i = 0; i < kCaptureSizeEntries; ++i) {
        if (list[i].used) std::snprintf(list[i].text, sizeof(list[i].text), " %d*%d", list[i].width, list[i].height);
        else std::snprintf(list[i].text, sizeof(list[i].text), " 0*0");
    }
    return TRUE;
}

// Publishes the graph in the running object table, under the name pattern by which GraphEdit finds
// graphs of other processes.
HRESULT CCaptureEngine::AddToRot() {
    if (!m_pGraph) return E_FAIL;
    IRunningObjectTable* table = nullptr;
    HRESULT hr = GetRunningObjectTable(0, &table);
    if (FAILED(hr)) return hr;
    char name[64];
    std::snprintf(name, sizeof(name), "FilterGraph %08x pid %08x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pGraph)),
                  static_cast<unsigned>(GetCurrentProcessId()));
    WCHAR wideName[64] = {};
    MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 64);
    IMoniker* moniker = nullptr;
    hr = CreateItemMoniker(u"!", wideName, &moniker);
    if (SUCCEEDED(hr)) {
        // m_rotRegister is what RemoveFromRot needs to revoke this entry, so remove an earlier
        // registration before adding again. With flags of 0 the table does not keep the graph
        // alive.
        hr = table->Register(0, m_pGraph, moniker, &m_rotRegister);
        moniker->Release();
    }
    table->Release();
    return hr;
}

HRESULT CCaptureEngine::RemoveFromRot() {
    IRunningObjectTable* table = nullptr;
    HRESULT hr = GetRunningObjectTable(0, &table);
    if (FAILED(hr)) return hr;
    hr = table->Revoke(m_rotRegister);
    table->Release();
    return hr;
}

// Blocks the calling thread without a time limit. The completion code is dropped, so TRUE says
// that the wait ended, not how the stream ended.
BOOL CCaptureEngine::WaitForCompletion() {
    if (!m_pMediaEvent) return FALSE;
    LONG code = 0;
    return SUCCEEDED(m_pMediaEvent->WaitForCompletion(INFINITE, &code));
}
