// OLE drag and drop: drop targets registered per window, the tracking of a drag
// over the windows of the process (from DoDragDrop or from the desktop), files
// for windows that only accept WM_DROPFILES, and data objects over MIME data.
#include "ole_drop.h"

#include "clip_formats.h"
#include "com_object.h"
#include "host.h"
#include "com/comptr.h"
#include "user/ole2.h"

#include <QDrag>
#include <QWidget>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <cstring>

using namespace user::detail;
using com::ComPtr;

// ---- OLE initialisation ----

HRESULT OleInitialize(LPVOID) {
    // The thread joins COM as a single-threaded apartment. A thread that had already joined one
    // gets S_FALSE, which is a success and goes back to the caller unchanged, so each such call
    // still needs its own OleUninitialize.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) return hr;
    EnsureApp();
    return hr;
}

// Gives back the one COM initialisation taken by OleInitialize; the application that EnsureApp
// provides is not touched here.
void OleUninitialize(void) { CoUninitialize(); }

namespace {
// The one request shape used throughout: whole content (lindex -1), no target device, delivered as
// a global memory block. Objects that render a format only as a stream or a handle of another kind
// are therefore not asked for it in that form.
FORMATETC FormatOf(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// ---- the format enumerator ----

class FormatEnum final : public ComObject<IEnumFORMATETC, IID_IEnumFORMATETC> {
public:
    // The list is held by value, so the enumerator outlives the array or data object it came from.
    FormatEnum(std::vector<FORMATETC> formats, size_t at) : formats_(std::move(formats)), at_(at) {}
    STDMETHODIMP Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override {
        // COM lets a caller leave out the count only when asking for a single element; for more,
        // it could not tell how many slots were filled.
        if (!rgelt || (celt > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        while (n < celt && at_ < formats_.size()) rgelt[n++] = formats_[at_++];
        if (fetched) *fetched = n;
        // A short read is S_FALSE, not an error. With 3 formats and at_ = 2, Next(2) copies one,
        // sets the count to 1 and returns S_FALSE; the same call again yields 0.
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        // at_ never passes the end, so this subtraction cannot wrap. With 3 formats and at_ = 1,
        // Skip(5) finds 2 left, moves at_ to 3 and returns S_FALSE.
        size_t left = formats_.size() - at_;
        at_ += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        at_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFORMATETC** out) override {
        // The clone starts at the current position, not at the beginning, and from then on the two
        // advance independently.
        if (!out) return E_POINTER;
        *out = new FormatEnum(formats_, at_);
        return S_OK;
    }

private:
    std::vector<FORMATETC> formats_;
    size_t at_;
};
}  // namespace

HRESULT SHCreateStdEnumFmtEtc(UINT cfmt, const FORMATETC* afmt, IEnumFORMATETC** ppenumFormatEtc) {
    // An empty list is valid, even with a null array; only a count without an array is refused.
    // The array is copied, so the caller may free it on return.
    if (!ppenumFormatEtc || (cfmt && !afmt)) return E_INVALIDARG;
    *ppenumFormatEtc = new FormatEnum(std::vector<FORMATETC>(afmt, afmt + cfmt), 0);
    return S_OK;
}

// ---- a data object over MIME data (a drag from the desktop) ----

namespace {
class MimeDataObject final : public ComObject<IDataObject, IID_IDataObject> {
public:
    explicit MimeDataObject(MimeMap mime) : mime_(std::move(mime)) {}
    STDMETHODIMP GetData(FORMATETC* fmt, STGMEDIUM* medium) override {
        if (!fmt || !medium) return E_INVALIDARG;
        // Every check lives in QueryGetData, so a format that is reported as available and one
        // that is delivered are judged by the same rules.
        HRESULT hr = QueryGetData(fmt);
        if (hr != S_OK) return hr;
        HGLOBAL block = BlockFromMime(mime_, fmt->cfFormat);
        if (!block) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // With no release object named, ReleaseStgMedium frees the block itself: each GetData
        // builds a new block that belongs to the caller.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* fmt) override {
        if (!fmt) return E_INVALIDARG;
        // tymed is a set of bits, so a caller offering several media passes as long as global
        // memory is among them.
        if (!(fmt->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        if (fmt->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        // The list is worked out from the MIME data on each call; EnumFormatEtc uses the same
        // function, so what is listed is also what can be asked for.
        std::vector<UINT> formats = FormatsOfMime(mime_);
        return std::find(formats.begin(), formats.end(), fmt->cfFormat) != formats.end() ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // The COM contract wants the device pointer cleared even on failure, since callers may
        // look at it to free it.
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out) return E_POINTER;
        // Only reading is offered, in line with SetData, which refuses every format.
        if (direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> list;
        for (UINT f : FormatsOfMime(mime_)) list.push_back(FormatOf(static_cast<CLIPFORMAT>(f)));
        return SHCreateStdEnumFmtEtc(static_cast<UINT>(list.size()), list.data(), out);
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    MimeMap mime_;
};

// The MIME data of a drag this process started, carrying its data object so that
// a drop on one of our own windows gets the very object.
class OleMimeData : public QMimeData {
public:
    // Counted references, so the data object and the source stay alive for as long as Qt keeps the
    // MIME data.
    ComPtr<IDataObject> data;
    ComPtr<IDropSource> source;
};

// The desktop's form of a data object: every format it lists, as MIME types.
MimeMap MimeOfDataObject(IDataObject* data) {
    MimeMap mime;
    ComPtr<IEnumFORMATETC> formats;
    std::vector<CLIPFORMAT> wanted;
    // An object without an enumerator is still usable: the branch below tries the file list and
    // the two text formats, and those it cannot supply fall out in the GetData loop.
    if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &formats)) && formats) {
        FORMATETC f;
        ULONG got = 0;
        while (formats->Next(1, &f, &got) == S_OK && got == 1) wanted.push_back(f.cfFormat);
    } else {
        wanted = {CF_HDROP, CF_UNICODETEXT, CF_TEXT};
    }
    for (CLIPFORMAT cf : wanted) {
        FORMATETC fmt = FormatOf(cf);
        STGMEDIUM medium{};
        // A listed format may still fail to render; it is skipped so that the others reach the
        // desktop. Everything is rendered here, before the drag begins, so a source that renders
        // on demand does all its work at this point.
        if (data->GetData(&fmt, &medium) != S_OK) continue;
        // The object may answer with another medium than the one asked for, and only a global
        // block can be read as bytes. The medium is released either way.
        if (medium.tymed == TYMED_HGLOBAL) AddBlockToMime(&mime, cf, medium.hGlobal);
        ReleaseStgMedium(&medium);
    }
    return mime;
}

// ---- drop targets ----

std::mutex g_targetsLock;
// Each entry owns one reference, taken in RegisterDragDrop and given back by RevokeDragDrop or,
// once the window is gone, by TargetOf.
std::map<HWND, IDropTarget*> g_targets;

// The registered target of the window (AddRef'ed), dropping targets of dead windows.
IDropTarget* TargetOf(HWND hwnd) {
    // Dead targets are collected under the lock but released after it. A last Release runs the
    // target's own code, which may register or revoke another window, and g_targetsLock is not
    // recursive.
    std::vector<IDropTarget*> dead;
    IDropTarget* found = nullptr;
    {
        std::lock_guard<std::mutex> g(g_targetsLock);
        for (auto it = g_targets.begin(); it != g_targets.end();) {
            if (!IsWindow(it->first)) {
                dead.push_back(it->second);
                it = g_targets.erase(it);
            } else {
                ++it;
            }
        }
        auto it = g_targets.find(hwnd);
        if (it != g_targets.end()) {
            found = it->second;
            // The reference is taken while the lock is held; otherwise a revoke on another thread
            // could destroy the target between the lookup and its use.
            found->AddRef();
        }
    }
    for (IDropTarget* t : dead) t->Release();
    return found;
}

bool HasFiles(IDataObject* data) {
    FORMATETC fmt = FormatOf(CF_HDROP);
    // Compared with S_OK rather than tested with SUCCEEDED, because S_FALSE would pass as a
    // success without meaning that files are there.
    return data->QueryGetData(&fmt) == S_OK;
}

// The window under the point that takes drops: a registered target, or a
// window that accepts files; walking up from the child under the point.
HWND DropWindowAt(POINT screen, ComPtr<IDropTarget>& target) {
    // The walk goes up only from child windows. For a popup, GetParent returns its owner, and a
    // drop on a dialog must not land in the window behind it.
    for (HWND h = WindowFromPoint(screen); h; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr) {
        ComPtr<IDropTarget> t;
        // TargetOf has already added a reference, so Attach takes it over without adding a second.
        t.Attach(TargetOf(h));
        // A registered target wins over WS_EX_ACCEPTFILES on the same window, and the nearest
        // window up the chain wins over those above it.
        if (t) {
            target = t;
            return h;
        }
        if (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) {
            target.Release();
            return h;
        }
    }
    target.Release();
    return nullptr;
}

// One drag over the windows of this process: which window it is over, and the
// enter, over, leave and drop calls that follow from the moves.
class DropTracker {
public:
    explicit DropTracker(IDataObject* data) : data_(data) {}
    // Destroying a tracker in mid-drag sends the pending DragLeave, so callers end a drag simply
    // by dropping the tracker. After Drop there is nothing left to leave.
    ~DropTracker() { Leave(); }

    DWORD Over(POINT screen, DWORD keys, DWORD allowed) {
        ComPtr<IDropTarget> target;
        HWND window = DropWindowAt(screen, target);
        // The target is compared as well as the window: if the window is revoked or registered
        // anew during the drag, the old target gets its DragLeave and the new one a DragEnter,
        // although the pointer never left the window.
        if (window != window_ || target.Get() != target_.Get()) {
            Leave();
            // Set before the effect is worked out, because FilesEffect looks at window_. Leave has
            // just cleared it.
            window_ = window;
            target_ = target;
            // The effect goes in as what the source allows and comes back as the target's choice,
            // so it must be reset before every call; otherwise one refusal would last for the rest
            // of the drag.
            effect_ = allowed;
            if (target_) {
                if (FAILED(target_->DragEnter(data_, keys, POINTL{screen.x, screen.y}, &effect_)))
                    effect_ = DROPEFFECT_NONE;
            } else {
                effect_ = FilesEffect(allowed);
            }
        } else if (target_) {
            effect_ = allowed;
            if (FAILED(target_->DragOver(keys, POINTL{screen.x, screen.y}, &effect_))) effect_ = DROPEFFECT_NONE;
        } else {
            effect_ = FilesEffect(allowed);
        }
        if (!window_) effect_ = DROPEFFECT_NONE;
        // A target may answer with an effect the source did not offer. With only COPY allowed, an
        // answer of MOVE becomes NONE, while the scroll flag is kept because it is a hint and not
        // an operation.
        effect_ &= allowed | DROPEFFECT_SCROLL;
        return effect_;
    }

    // The drop at the last point: the target's effect, or NONE when it did not
    // take it (a target whose last answer was NONE is left instead).
    DWORD Drop(POINT screen, DWORD keys, DWORD allowed, bool* dropped) {
        *dropped = false;
        // The scroll flag alone is no acceptance: an effect_ of just DROPEFFECT_SCROLL counts as a
        // refusal. A drop before any Over has no window and ends here too.
        if (!window_ || !(effect_ & ~DROPEFFECT_SCROLL)) {
            Leave();
            return DROPEFFECT_NONE;
        }
        DWORD effect = allowed;
        HWND window = window_;
        ComPtr<IDropTarget> target = target_;
        // Cleared before the target is called: a target that gets Drop must not get DragLeave as
        // well, which the destructor would otherwise send. The local copies keep window and target
        // for the call.
        window_ = nullptr;
        target_.Release();
        *dropped = true;
        if (target) {
            if (FAILED(target->Drop(data_, keys, POINTL{screen.x, screen.y}, &effect))) effect = DROPEFFECT_NONE;
            return effect & allowed;
        }
        // No registered target means the window was chosen for accepting files, and files are only
        // ever offered to it as a copy.
        return PostFiles(window, screen) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }

    void Leave() {
        if (target_) target_->DragLeave();
        target_.Release();
        window_ = nullptr;
        effect_ = DROPEFFECT_NONE;
    }

    HWND window() const { return window_; }

private:
    DWORD FilesEffect(DWORD allowed) const {
        return window_ && HasFiles(data_) && (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }

    // WM_DROPFILES with the receiver's own copy of the list (freed by DragFinish).
    bool PostFiles(HWND window, POINT screen) {
        FORMATETC fmt = FormatOf(CF_HDROP);
        STGMEDIUM medium{};
        // The list is read out of the source's medium and written to a new block, because the
        // message is handled later, when the source's block has long been released.
        if (data_->GetData(&fmt, &medium) != S_OK) return false;
        std::vector<std::string> paths;
        bool ok = medium.tymed == TYMED_HGLOBAL && DropFilesPaths(medium.hGlobal, &paths) && !paths.empty();
        ReleaseStgMedium(&medium);
        if (!ok) return false;
        POINT client = screen;
        // The drop point inside the block is in client coordinates, while the tracker works in
        // screen coordinates.
        ScreenToClient(window, &client);
        HGLOBAL block = DropFilesBlock(paths, client);
        if (!block) return false;
        // Once posted, the block belongs to the receiver; only a failed post leaves it here to be
        // freed.
        if (!PostMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
            GlobalFree(block);
            return false;
        }
        return true;
    }

    ComPtr<IDataObject> data_;
    HWND window_ = nullptr;
    ComPtr<IDropTarget> target_;
    DWORD effect_ = DROPEFFECT_NONE;
};

// ---- the test hooks' drag paths ----

std::mutex g_pathLock;
// Paths are used in the order queued, one for each DoDragDrop call.
std::deque<std::vector<UserDragStep>> g_paths;

bool TakePath(std::vector<UserDragStep>* path) {
    std::lock_guard<std::mutex> g(g_pathLock);
    if (g_paths.empty()) return false;
    *path = std::move(g_paths.front());
    g_paths.pop_front();
    return true;
}

HRESULT RunPath(const std::vector<UserDragStep>& path, IDataObject* data, IDropSource* source, DWORD allowed,
                DWORD* effect) {
    DropTracker tracker(data);
    POINT last{};
    for (const UserDragStep& step : path) {
        // The source is asked before the pointer moves, so a drop lands on the previous step's
        // point. With steps (10,10) button down and (50,50) button up, a source that drops on
        // release drops at (10,10); the last step's own coordinates are not used.
        HRESULT r = source->QueryContinueDrag(step.escape, step.keyState);
        if (r == DRAGDROP_S_DROP) {
            bool dropped;
            *effect = tracker.Drop(last, step.keyState, allowed, &dropped);
            // A path that drops on its very first step has entered no window yet and so ends as
            // cancelled.
            return dropped ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
        }
        if (r != S_OK) break;
        last = POINT{step.x, step.y};
        DWORD now = tracker.Over(last, step.keyState, allowed);
        source->GiveFeedback(now);
        // Targets may post or send to their windows while the drag goes on.
        UserProcessPending();
    }
    // Reached when the source cancels or the steps run out without a drop: both count as a
    // cancelled drag.
    tracker.Leave();
    *effect = DROPEFFECT_NONE;
    return DRAGDROP_S_CANCEL;
}

DWORD EffectOfAction(Qt::DropAction action) {
    switch (action) {
        case Qt::CopyAction:
            return DROPEFFECT_COPY;
        case Qt::MoveAction:
        case Qt::TargetMoveAction:
            return DROPEFFECT_MOVE;
        case Qt::LinkAction:
            return DROPEFFECT_LINK;
        default:
            return DROPEFFECT_NONE;
    }
}

Qt::DropActions ActionsOf(DWORD effects) {
    // DROPEFFECT_SCROLL has no Qt counterpart and is left out.
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
    return actions;
}

DWORD EffectsOf(Qt::DropActions actions) {
    DWORD effects = 0;
    if (actions & Qt::CopyAction) effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction) effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction) effects |= DROPEFFECT_LINK;
    return effects;
}

DWORD KeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    DWORD keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (mods & Qt::ControlModifier) keys |= MK_CONTROL;
    if (mods & Qt::AltModifier) keys |= MK_ALT;
    return keys;
}

// The Qt action that shows a target's effect, the proposed one when it fits.
Qt::DropAction ActionOf(DWORD effect, Qt::DropAction proposed) {
    // With COPY and MOVE both in the effect and a move proposed, the move stays; with COPY alone,
    // the proposed move becomes a copy. An ignore proposal maps to no bits and falls through to
    // the order below.
    if (EffectOfAction(proposed) & effect) return proposed;
    if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
    if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// The drag from the desktop (or a QDrag of this process) now over our windows.
struct DesktopDrag {
    std::unique_ptr<DropTracker> tracker;
    ComPtr<IDropSource> source;  // set for a drag this process started
};
// Qt reports a drag as separate events, so the tracker has to survive between calls of
// HandleDragEvent. There is one, as there is one pointer, and it has no lock: it relies on Qt
// delivering these events on the GUI thread.
DesktopDrag g_desktopDrag;
}  // namespace

// ---- the public functions ----

HRESULT RegisterDragDrop(HWND hwnd, LPDROPTARGET pDropTarget) {
    if (!pDropTarget) return E_INVALIDARG;
    if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    {
        std::lock_guard<std::mutex> g(g_targetsLock);
        if (g_targets.count(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
        // The reference is added under the lock, before the entry becomes visible to TargetOf.
        pDropTarget->AddRef();
        g_targets[hwnd] = pDropTarget;
    }
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
    IDropTarget* target = nullptr;
    {
        std::lock_guard<std::mutex> g(g_targetsLock);
        auto it = g_targets.find(hwnd);
        // An entry is looked for before the window is checked, so a target can still be revoked
        // after its window was destroyed, if TargetOf has not cleared it out first.
        if (it == g_targets.end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
        target = it->second;
        g_targets.erase(it);
    }
    // Released outside the lock for the same reason as in TargetOf: the target's destructor may
    // come back into these functions.
    target->Release();
    return S_OK;
}

HRESULT DoDragDrop(LPDATAOBJECT pDataObj, LPDROPSOURCE pDropSource, DWORD dwOKEffects, LPDWORD pdwEffect) {
    if (!pDataObj || !pDropSource || !pdwEffect) return E_INVALIDARG;
    *pdwEffect = DROPEFFECT_NONE;
    std::vector<UserDragStep> path;
    // Checked before the platform is, so that a queued path runs on the offscreen platform and
    // without a real pointer.
    if (TakePath(&path)) return RunPath(path, pDataObj, pDropSource, dwOKEffects, pdwEffect);
    // Where no real drag can run, the caller sees an ordinary cancelled one, with the effect
    // already set to NONE.
    if (!EnsureApp() || !IsGuiThread() || OnOffscreenPlatform()) return DRAGDROP_S_CANCEL;

    auto* mime = new OleMimeData;
    mime->data = pDataObj;
    mime->source = pDropSource;
    for (const auto& [type, bytes] : MimeOfDataObject(pDataObj))
        mime->setData(QString::fromStdString(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QDrag drag(QCoreApplication::instance());
    drag.setMimeData(mime);
    // exec returns only when the drag is over. Meanwhile its moves over our own windows arrive in
    // HandleDragEvent, which finds the source and the data object in the OleMimeData.
    Qt::DropAction action = drag.exec(ActionsOf(dwOKEffects), Qt::CopyAction);
    *pdwEffect = EffectOfAction(action) & dwOKEffects;
    return action == Qt::IgnoreAction ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
}

namespace user::detail {

bool HandleDragEvent(HWND topLevel, QEvent* event) {
    DesktopDrag& drag = g_desktopDrag;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // A move without a tracker, such as one after a cancelled drag, starts a new one. On
            // DragEnter an old tracker is replaced, and its destructor tells the last target that
            // the drag has left.
            if (event->type() == QEvent::DragEnter || !drag.tracker) {
                ComPtr<IDataObject> data;
                drag.source.Release();
                if (auto* own = dynamic_cast<const OleMimeData*>(e->mimeData())) {
                    data = own->data;
                    drag.source = own->source;
                } else {
                    // The data object gets its own MIME map instead of the event's pointer, since
                    // Qt's MIME data need not outlive the event while a target may keep the
                    // object.
                    data.Attach(new MimeDataObject(SnapshotMime(e->mimeData())));
                }
                drag.tracker = std::make_unique<DropTracker>(data.Get());
            }
            QPoint at = e->position().toPoint();
            POINT screen{at.x(), at.y()};
            // Qt gives the position relative to the widget, but DropTracker looks windows up, and
            // calls targets, in screen coordinates.
            ClientToScreen(topLevel, &screen);
            DWORD keys = KeysOf(e->buttons(), e->modifiers());
            DWORD allowed = EffectsOf(e->possibleActions());
            if (event->type() == QEvent::Drop) {
                bool dropped;
                // No Over is made for the drop point: the drop goes to the window of the last move
                // and depends on the answer given there.
                DWORD effect = drag.tracker->Drop(screen, keys, allowed, &dropped);
                drag.tracker.reset();
                drag.source.Release();
                // A target that took the drop but failed or returned NONE also ends as ignored,
                // because ActionOf finds no action in an empty effect.
                Qt::DropAction action = dropped ? ActionOf(effect, e->proposedAction()) : Qt::IgnoreAction;
                if (action == Qt::IgnoreAction) {
                    e->ignore();
                } else {
                    e->setDropAction(action);
                    e->accept();
                }
                return true;
            }
            // A drag of our own asks its source whether to go on, as DoDragDrop would.
            if (drag.source && drag.source->QueryContinueDrag(FALSE, keys) == DRAGDROP_S_CANCEL) {
                // Resetting the tracker sends DragLeave to the current target before Qt ends the
                // drag.
                drag.tracker.reset();
                drag.source.Release();
                QDrag::cancel();
                e->ignore();
                return true;
            }
            DWORD effect = drag.tracker->Over(screen, keys, allowed);
            if (drag.source) drag.source->GiveFeedback(effect);
            Qt::DropAction action = ActionOf(effect, e->proposedAction());
            if (action == Qt::IgnoreAction) {
                // Refused here, but the moves keep coming: another child may take the drop.
                if (event->type() == QEvent::DragEnter) {
                    // Qt sends no moves to a widget that ignored the enter, so the event is
                    // accepted with an action that says no.
                    e->setDropAction(Qt::IgnoreAction);
                    e->accept();
                } else {
                    // The empty rectangle keeps the refusal from covering an area in which Qt
                    // could hold back further moves.
                    static_cast<QDragMoveEvent*>(e)->ignore(QRect());
                }
            } else {
                e->setDropAction(action);
                e->accept();
            }
            return true;
        }
        case QEvent::DragLeave:
            // The tracker's destructor sends the DragLeave; nothing else needs to be called.
            drag.tracker.reset();
            drag.source.Release();
            return true;
        default:
            return false;
    }
}

}  // namespace user::detail

// ---- test hooks ----

void UserQueueDragPath(const std::vector<UserDragStep>& steps) {
    std::lock_guard<std::mutex> g(g_pathLock);
    g_paths.push_back(steps);
}

DWORD UserSimulateDesktopDrop(HWND topLevel, int x, int y, const std::vector<std::pair<std::string, std::string>>& mime,
                              DWORD keyState, DWORD allowedEffects, BOOL drop) {
    QWidget* widget = nullptr;
    {
        // The lock covers the lookup only. The events below run the targets' code, which must not
        // be entered with it held.
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(topLevel);
        if (w) widget = w->widget;
    }
    if (!widget) return DROPEFFECT_NONE;
    QMimeData data;
    for (const auto& [type, bytes] : mime)
        data.setData(QString::fromStdString(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    Qt::MouseButtons buttons;
    if (keyState & MK_LBUTTON) buttons |= Qt::LeftButton;
    if (keyState & MK_RBUTTON) buttons |= Qt::RightButton;
    Qt::KeyboardModifiers mods;
    if (keyState & MK_SHIFT) mods |= Qt::ShiftModifier;
    if (keyState & MK_CONTROL) mods |= Qt::ControlModifier;
    if (keyState & MK_ALT) mods |= Qt::AltModifier;
    Qt::DropActions actions = ActionsOf(allowedEffects);
    QPointF at(x, y);
    // Goes through the widget's real event path in the order Qt would use. The move follows the
    // enter because an enter is accepted even when the target refuses; only the move's acceptance
    // tells the two apart.
    QDragEnterEvent enter(at.toPoint(), actions, &data, buttons, mods);
    QCoreApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at.toPoint(), actions, &data, buttons, mods);
    QCoreApplication::sendEvent(widget, &move);
    DWORD effect = move.isAccepted() ? EffectOfAction(move.dropAction()) : DROPEFFECT_NONE;
    if (!drop) {
        // Without a drop the drag still has to be closed, or the tracker would stay alive with a
        // target that believes the drag is over it.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(widget, &leave);
        return effect;
    }
    QDropEvent dropped(at, actions, &data, buttons, mods);
    QCoreApplication::sendEvent(widget, &dropped);
    // The effect after the drop may differ from the one during the move, since a target can change
    // it in Drop.
    return dropped.isAccepted() ? EffectOfAction(dropped.dropAction()) : DROPEFFECT_NONE;
}

// The same block that PostFiles sends, with the drop point at the client origin.
HGLOBAL UserMakeDropFiles(const std::vector<std::string>& paths) { return DropFilesBlock(paths, POINT{0, 0}); }
