// The property page's two workers: the icon worker renders one still per row of
// the group, the preview worker the 14 frames of the hovered effect. Each drives a
// control of its own through its dispatch interface, on its own thread and COM
// apartment, and posts every picture to the page tagged with a generation; the
// page drops pictures of a generation that has passed and frees every picture.
#include "frame_buffers.h"
#include "kvedittrans_ctrl.h"
#include "trans_prop_page.h"

namespace {

struct WorkerControl {
    COleDispatchDriver control;
    DISPID duration = DISPID_UNKNOWN;
    DISPID select = DISPID_UNKNOWN;
    DISPID percent = DISPID_UNKNOWN;
    DISPID transition = DISPID_UNKNOWN;
};

// Creates and initialises a control for a worker, as a host would; the HRESULT of
// the failure otherwise.
HRESULT CreateWorkerControl(WorkerControl* w) {
    HRESULT hr = E_FAIL;
    if (!w->control.CreateDispatch(CLSID_KvEditTrans, &hr)) return hr;
    com::ComPtr<IPersistStreamInit> persist;
    hr = w->control.m_lpDispatch->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    if (SUCCEEDED(hr)) hr = persist->InitNew();
    if (FAILED(hr)) return hr;
    w->duration = w->control.GetIDOfName("Duration");
    w->select = w->control.GetIDOfName("Select");
    w->percent = w->control.GetIDOfName("Percent");
    w->transition = w->control.GetIDOfName("Transition");
    return w->control.SetProperty(w->duration, VT_R8, 100.0);
}

// A worker's control and frames; Start reports a failure to the page.
struct Worker {
    WorkerControl w;
    TransFrameSet frames;
    const TransSourceFrames& source;

    explicit Worker(const TransSourceFrames& s) : source(s) {}
    bool Start(HWND page) {
        HRESULT hr = CreateWorkerControl(&w);
        if (FAILED(hr)) {
            ::PostMessage(page, WM_TRANS_WORKER_FAILED, static_cast<WPARAM>(hr), 0);
            return false;
        }
        return frames.Allocate(source.width, source.height);
    }
    // The control's frame at `curSec` over the source pictures, as a new bitmap.
    HBITMAP Picture(double curSec) {
        frames.Load(source.first, frames.First());
        frames.Load(source.second, frames.Second());
        LONG drawn = 0;
        w.control.InvokeHelper(w.transition, DISPATCH_METHOD, VT_I4, &drawn, VTS_I8 VTS_I8 VTS_I8 VTS_I8 VTS_R8,
                               reinterpret_cast<LONGLONG>(frames.Header()), reinterpret_cast<LONGLONG>(frames.First()),
                               reinterpret_cast<LONGLONG>(frames.Second()), reinterpret_cast<LONGLONG>(frames.Result()),
                               curSec);
        return frames.MakeBitmap();
    }
};

// The text of a failure to create the worker's control.
CString CreationErrorText(HRESULT hr) {
    struct Known {
        HRESULT hr;
        const char* text;
    };
    static constexpr Known kKnown[] = {
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
        {CO_E_DLLNOTFOUND, "DLL for class not found"},
        {E_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
        {E_NOINTERFACE, "No such interface supported"},
        {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
    };
    CString text;
    for (const Known& k : kKnown)
        if (k.hr == hr) text = k.text;
    if (text.IsEmpty()) text.Format("Error 0x%08X", static_cast<unsigned>(hr));
    return text;
}

WPARAM Tag(uint32_t generation, int number) {
    return (static_cast<WPARAM>(generation) << 32) | static_cast<uint32_t>(number);
}

uint32_t GenerationOf(WPARAM tag) { return static_cast<uint32_t>(tag >> 32); }
int NumberOf(WPARAM tag) { return static_cast<int>(static_cast<uint32_t>(tag)); }

// Hands a picture to the page, or frees it when the page cannot take it.
void Deliver(HWND page, UINT message, WPARAM tag, HBITMAP picture) {
    if (!picture) return;
    if (!::PostMessage(page, message, tag, reinterpret_cast<LPARAM>(picture))) ::DeleteObject(picture);
}

void IconWorker(HWND page, uint32_t generation, std::vector<int> effects, TransSourceFrames source,
                const std::atomic<bool>& stop) {
    ::CoInitialize(nullptr);
    {
        Worker worker(source);
        if (worker.Start(page)) {
            for (size_t row = 0; row < effects.size() && !stop.load(); ++row) {
                worker.w.control.SetProperty(worker.w.select, VT_I4, static_cast<LONG>(effects[row]));
                double percent = 70.0;
                if (FAILED(worker.w.control.GetProperty(worker.w.percent, VT_R8, &percent))) percent = 70.0;
                HBITMAP picture = worker.Picture(percent);
                if (stop.load()) {
                    if (picture) ::DeleteObject(picture);
                    break;
                }
                Deliver(page, WM_TRANS_ICON_READY, Tag(generation, static_cast<int>(row)), picture);
                ::Sleep(5);
            }
        }
    }
    ::CoUninitialize();
}

void PreviewWorker(HWND page, std::shared_ptr<std::atomic<int64_t>> hover, TransSourceFrames source,
                   const std::atomic<bool>& stop) {
    ::CoInitialize(nullptr);
    {
        Worker worker(source);
        if (worker.Start(page)) {
            int64_t last = -1;
            int k = 1;
            while (!stop.load()) {
                int64_t token = hover->load();
                if (token < 0) {
                    ::Sleep(20);
                    continue;
                }
                if (token != last) {
                    k = 1;
                    last = token;
                    worker.w.control.SetProperty(worker.w.select, VT_I4, static_cast<LONG>(token & 0xFFFFFFFF));
                } else if (k > 14) {
                    // The animation is complete.
                    ::Sleep(20);
                    continue;
                }
                // Just below 100 / 14, so that frame 14 stays just short of the end.
                Deliver(page, WM_TRANS_PREVIEW_FRAME, Tag(static_cast<uint32_t>(token >> 32), k),
                        worker.Picture(k * 7.142857142857142));
                ++k;
                ::Sleep(5);
            }
        }
    }
    ::CoUninitialize();
}

}  // namespace

BOOL CKvEditTransPropPage::CopySourceFrames(TransSourceFrames* out) const {
    TransFrameSet frames;
    return m_sourceFrames[0] && m_sourceFrames[1] && TransBitmapSize(m_sourceFrames[0], &out->width, &out->height) &&
           frames.Allocate(out->width, out->height) && frames.CopyRows(m_sourceFrames[0], &out->first) &&
           frames.CopyRows(m_sourceFrames[1], &out->second);
}

void CKvEditTransPropPage::StartIconThread() {
    TransSourceFrames source;
    if (!m_hWnd || !CopySourceFrames(&source)) return;
    std::vector<int> effects;
    for (int row = 0; row < m_list.GetItemCount(); ++row) effects.push_back(static_cast<int>(m_list.GetItemData(row)));
    uint32_t generation = ++m_iconGeneration;
    HWND page = m_hWnd;
    m_iconWorker.Start([page, generation, effects, source](const std::atomic<bool>& stop) {
        IconWorker(page, generation, effects, source, stop);
    });
}

void CKvEditTransPropPage::StopIconThread() {
    m_iconWorker.Stop();
    // Icons still on their way belong to a generation that has passed.
    ++m_iconGeneration;
}

void CKvEditTransPropPage::StartPreviewThread() {
    if (m_previewFailed) return;
    TransSourceFrames source;
    if (!m_hWnd || !CopySourceFrames(&source)) return;
    HWND page = m_hWnd;
    auto hover = m_hoverToken;
    m_previewWorker.Start(
        [page, hover, source](const std::atomic<bool>& stop) { PreviewWorker(page, hover, source, stop); });
}

void CKvEditTransPropPage::StopPreviewThread() {
    m_previewWorker.Stop();
    ++m_previewGeneration;
    PublishHover();
}

LRESULT CKvEditTransPropPage::OnIconReady(WPARAM wParam, LPARAM lParam) {
    auto picture = reinterpret_cast<HBITMAP>(lParam);
    int row = NumberOf(wParam);
    if (GenerationOf(wParam) == m_iconGeneration && m_listImages) {
        // Added without a mask: black pixels of an icon are picture, not holes.
        int image = m_listImages->Add(CBitmap::FromHandle(picture), static_cast<CBitmap*>(nullptr));
        if (image == row + 15 && row != m_hoveredRow) m_list.SetItem(row, 0, LVIF_IMAGE, nullptr, image, 0, 0, 0);
    }
    ::DeleteObject(picture);
    return 0;
}

LRESULT CKvEditTransPropPage::OnPreviewFrame(WPARAM wParam, LPARAM lParam) {
    auto picture = reinterpret_cast<HBITMAP>(lParam);
    int k = NumberOf(wParam);
    if (GenerationOf(wParam) == m_previewGeneration && m_listImages && m_frameImages && k >= 1 && k <= 14) {
        CBitmap* frame = CBitmap::FromHandle(picture);
        if (m_frameImages->GetImageCount() >= k) m_frameImages->Replace(k - 1, frame, nullptr);
        else m_frameImages->Add(frame, static_cast<CBitmap*>(nullptr));
        m_framesReady = k;
        m_listImages->Replace(k, frame, nullptr);
        if (k == 1) SetTimer(kAnimationTimer, 100);
        m_animatedRow = m_previewRow;
    }
    ::DeleteObject(picture);
    return 0;
}

LRESULT CKvEditTransPropPage::OnWorkerFailed(WPARAM wParam, LPARAM) {
    // The preview is not tried again; the icons are, with the next group.
    if (!m_previewWorker.Running() && m_hoveredRow >= 0) m_previewFailed = TRUE;
    AfxMessageBox(CreationErrorText(static_cast<HRESULT>(wParam)), MB_OK | MB_ICONERROR);
    return 0;
}

void CKvEditTransPropPage::DropWorkerMessages() {
    MSG msg;
    while (::PeekMessage(&msg, m_hWnd, WM_TRANS_PREVIEW_FRAME, WM_TRANS_ICON_READY, PM_REMOVE))
        if (msg.lParam) ::DeleteObject(reinterpret_cast<HBITMAP>(msg.lParam));
}
