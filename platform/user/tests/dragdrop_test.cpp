// OLE drag and drop over the window layer: drops from the desktop reaching the
// registered target of the child under the point, WM_DROPFILES for windows that
// only accept files, DoDragDrop between our own windows, and the dropped-files
// block as receivers read it.
#include "ui_fixture.h"

#include "user/ole2.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Small COM objects that live on the test's stack play the drop target, the drag source and the
// dragged data, and record the calls they get. Drops are driven either as if from the desktop,
// with MIME data and a point in the top-level window, or through DoDragDrop along a queued path of
// points, keys and Escape. Each test compares the recorded calls and the returned effect, and
// several check that the reference counts are back at their start. The last test skips windows and
// feeds hand-made file blocks to the reading functions.
template <class I>
class TestObject : public I {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == iid_) {
            *ppv = this;
            // The pointer handed out carries a reference that the caller has to release.
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
    // It starts at 1 for the test's own hold, so a count of 1 at the end of a test means that
    // every reference taken by the window layer was given back.
    std::atomic<ULONG> refs{1};

protected:
    explicit TestObject(REFIID iid) : iid_(iid) {}

private:
    IID iid_;
};

// Records the calls it gets; answers `answer` to enter and over, `dropAnswer` to drop.
struct Target : TestObject<IDropTarget> {
    Target() : TestObject(IID_IDropTarget) {}
    std::vector<std::string> calls;
    // A mask applied to the effects on offer: with copy and move offered (1 | 2 = 3) and an answer
    // of copy (1), the result is 3 & 1 = 1. Something not offered can never be chosen.
    DWORD answer = DROPEFFECT_COPY;
    DWORD dropAnswer = DROPEFFECT_COPY;
    POINTL lastPoint{};
    DWORD lastKeys = 0;
    std::vector<std::string> droppedFiles;
    std::string droppedPrivate;
    // Zero means that Drop looks for no private format.
    UINT privateFormat = 0;

    STDMETHODIMP DragEnter(IDataObject*, DWORD keys, POINTL pt, DWORD* effect) override {
        calls.push_back("enter");
        lastKeys = keys;
        lastPoint = pt;
        *effect &= answer;
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
        calls.push_back("over");
        lastKeys = keys;
        lastPoint = pt;
        *effect &= answer;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override {
        calls.push_back("leave");
        return S_OK;
    }
    // The keys are not recorded here, so lastKeys still holds those of the last enter or over.
    // Files are read first, then the private format if one is set; data that lacks a format just
    // leaves its record empty.
    STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL pt, DWORD* effect) override {
        calls.push_back("drop");
        lastPoint = pt;
        FORMATETC fmt{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (data->GetData(&fmt, &medium) == S_OK) {
            // The file list handle is the memory block itself, so no conversion is needed.
            HDROP drop = reinterpret_cast<HDROP>(medium.hGlobal);
            char path[MAX_PATH];
            // The index 0xFFFFFFFF asks for the number of names instead of a name.
            for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
                DragQueryFile(drop, i, path, sizeof path);
                droppedFiles.push_back(path);
            }
            // The names have been copied out by now; the block may be gone after this.
            ReleaseStgMedium(&medium);
        }
        if (privateFormat) {
            FORMATETC priv{static_cast<CLIPFORMAT>(privateFormat), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            if (data->GetData(&priv, &medium) == S_OK) {
                const char* p = static_cast<const char*>(GlobalLock(medium.hGlobal));
                // The length is passed explicitly because the bytes may contain zeros, at which a
                // plain string copy would stop.
                droppedPrivate.assign(p, GlobalSize(medium.hGlobal));
                GlobalUnlock(medium.hGlobal);
                ReleaseStgMedium(&medium);
            }
        }
        *effect &= dropAnswer;
        return S_OK;
    }
};

// Drops when the left button is up, cancels on Escape; records its feedback.
struct Source : TestObject<IDropSource> {
    Source() : TestObject(IID_IDropSource) {}
    std::vector<DWORD> feedback;
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
        // Escape is looked at before the button, so it cancels even while the button is held.
        if (escape) return DRAGDROP_S_CANCEL;
        // S_OK lets the drag go on.
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    STDMETHODIMP GiveFeedback(DWORD effect) override {
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
};

// One CF_HDROP block.
struct FilesData : TestObject<IDataObject> {
    explicit FilesData(const std::vector<std::string>& paths)
        : TestObject(IID_IDataObject), block(UserMakeDropFiles(paths)) {}
    // The object owns its block for its whole life, and receivers get copies only.
    ~FilesData() { GlobalFree(block); }
    HGLOBAL block;
    // Gives the receiver a fresh copy of the block. With pUnkForRelease null, ReleaseStgMedium
    // frees that copy and leaves the object's own block alone, so the data can be dragged more
    // than once.
    STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* m) override {
        if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
        SIZE_T size = GlobalSize(block);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(m->hGlobal), GlobalLock(block), size);
        GlobalUnlock(m->hGlobal);
        GlobalUnlock(block);
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* f) override {
        // The storage kinds are a bit mask, so a request that accepts others besides global memory
        // is met as well.
        return f->cfFormat == CF_HDROP && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &f, out);
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

// A shown top-level window 400 by 300 with two children side by side.
class DragDrop : public ::testing::Test {
protected:
    void SetUp() override {
        // OLE has to be set up on this thread before any target can be registered.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        // The window sits away from the screen's corner, so mixing up client and screen
        // coordinates would show in the checked points.
        top = CreateWindowEx(0, user_test::RecorderClass(), "Drops", WS_POPUP | WS_VISIBLE, 50, 60, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
        left = CreateWindowEx(0, user_test::RecorderClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 300, top, nullptr,
                              nullptr, nullptr);
        right = CreateWindowEx(0, user_test::RecorderClass(), "", WS_CHILD | WS_VISIBLE, 200, 0, 200, 300, top, nullptr,
                               nullptr, nullptr);
        ASSERT_TRUE(top && left && right);
        // Handles what creating and showing the windows left pending, so that it does not mix with
        // a test's own messages.
        UserProcessPending();
    }
    void TearDown() override {
        // Destroys the children too, and comes before OLE is shut down.
        DestroyWindow(top);
        OleUninitialize();
    }
    POINT Screen(HWND hwnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return p;
    }
    HWND top = nullptr, left = nullptr, right = nullptr;
};

using Mime = std::vector<std::pair<std::string, std::string>>;

TEST_F(DragDrop, FilesFromTheDesktopReachTheTargetUnderThePointAsCfHdrop) {
    Target target;
    ASSERT_EQ(RegisterDragDrop(right, &target), S_OK);
    // Two entries become paths, with %20 decoded to a space; the http one names no local file and
    // is left out.
    Mime files{{"text/uri-list", "file:///video/a%20b.mpg\r\nfile:///video/c.avi\r\nhttp://example.org/x\r\n"}};
    // The point x = 250 is past the left child's 200, so it falls on the right one. Copy and move
    // are both offered, but the target answers copy.
    EXPECT_EQ(
        UserSimulateDesktopDrop(top, 250, 40, files, MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE),
        static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "drop"}));
    EXPECT_EQ(target.droppedFiles, (std::vector<std::string>{"/video/a b.mpg", "/video/c.avi"}));
    POINT expected = Screen(top, 250, 40);
    EXPECT_EQ(target.lastPoint.x, expected.x);
    EXPECT_EQ(target.lastPoint.y, expected.y);
    EXPECT_EQ(target.lastKeys, static_cast<DWORD>(MK_LBUTTON | MK_CONTROL));

    // Over the other child there is no target: nothing is called, nothing taken.
    target.calls.clear();
    // The point x = 50 is on the left child, and neither it nor its parent has a target.
    EXPECT_EQ(UserSimulateDesktopDrop(top, 50, 40, files, MK_LBUTTON, DROPEFFECT_COPY, TRUE),
              static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(RevokeDragDrop(right), S_OK);
    EXPECT_EQ(target.refs.load(), 1u);
}

TEST_F(DragDrop, ATargetRefusingIsLeftInsteadOfDroppedOn) {
    Target target;
    target.answer = DROPEFFECT_NONE;
    ASSERT_EQ(RegisterDragDrop(top, &target), S_OK);  // the parent takes drops over its children
    Mime files{{"text/uri-list", "file:///video/a.mpg\r\n"}};
    // The drop is asked for, but after an answer of no effect the target gets a leave, so it can
    // drop what it kept since enter.
    EXPECT_EQ(UserSimulateDesktopDrop(top, 50, 40, files, MK_LBUTTON, DROPEFFECT_COPY, TRUE),
              static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "leave"}));
    target.calls.clear();
    target.answer = DROPEFFECT_COPY;
    // With FALSE at the end the drag goes away without a drop. The target would have accepted, and
    // the effect it gave is still returned.
    EXPECT_EQ(UserSimulateDesktopDrop(top, 50, 40, files, MK_LBUTTON, DROPEFFECT_COPY, FALSE),
              static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "leave"}));
    RevokeDragDrop(top);
}

TEST_F(DragDrop, PrivateFormatsTravelByNameAsRawBytes) {
    Target target;
    // The number of a registered format has meaning only on this side, so the MIME type carries
    // the name and both are matched by it.
    target.privateFormat = RegisterClipboardFormat("KavrionControl");
    ASSERT_EQ(RegisterDragDrop(left, &target), S_OK);
    // The length of 4 is needed because the second byte is zero and would otherwise end the
    // string.
    std::string bytes("\x01\x00\x02\xFF", 4);
    Mime data{{"application/x-qt-windows-mime;value=\"KavrionControl\"", bytes}};
    EXPECT_EQ(UserSimulateDesktopDrop(top, 20, 20, data, MK_LBUTTON, DROPEFFECT_COPY, TRUE),
              static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(target.droppedPrivate, bytes);
    EXPECT_TRUE(target.droppedFiles.empty());
    RevokeDragDrop(left);
}

TEST_F(DragDrop, AWindowAcceptingFilesGetsWmDropFiles) {
    // No OLE target is registered here, so the drop has to take the older way of a message.
    DragAcceptFiles(left, TRUE);
    user_test::Log().clear();
    Mime files{{"text/uri-list", "file:///video/a.mpg\r\nfile:///video/b.mpg\r\n"}};
    // Move is offered too, but a window that merely accepts files is taken to copy them.
    EXPECT_EQ(UserSimulateDesktopDrop(top, 30, 70, files, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE),
              static_cast<DWORD>(DROPEFFECT_COPY));
    HDROP drop = nullptr;
    // The message is not expected to have arrived when the call returns, so the queue is pumped
    // until it is in the log.
    ASSERT_TRUE(user_test::PumpUntil([&] {
        for (const user_test::Seen& s : user_test::Log())
            if (s.hwnd == left && s.msg == WM_DROPFILES) drop = reinterpret_cast<HDROP>(s.wParam);
        return drop != nullptr;
    }));
    ASSERT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    char path[MAX_PATH];
    // The returned length leaves out the ending zero: "/video/b.mpg" has 12 characters.
    EXPECT_EQ(DragQueryFile(drop, 1, path, sizeof path), 12u);
    EXPECT_STREQ(path, "/video/b.mpg");
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(drop, &pt));
    // The point is in the client area of the receiving window. The left child starts at its
    // parent's (0, 0), so the numbers stay the same.
    EXPECT_EQ(pt.x, 30);
    EXPECT_EQ(pt.y, 70);
    // Whoever receives the message has to free the block.
    DragFinish(drop);

    // Text is no file list: refused.
    EXPECT_EQ(UserSimulateDesktopDrop(top, 30, 70, {{"text/plain", "hello"}}, MK_LBUTTON, DROPEFFECT_COPY, TRUE),
              static_cast<DWORD>(DROPEFFECT_NONE));
}

TEST_F(DragDrop, DoDragDropFollowsThePathOverTheTargets) {
    Target target;
    target.answer = DROPEFFECT_MOVE;
    target.dropAnswer = DROPEFFECT_MOVE;
    ASSERT_EQ(RegisterDragDrop(right, &target), S_OK);
    FilesData data({"/video/a.mpg"});
    Source source;
    POINT overLeft = Screen(left, 10, 10), overRight = Screen(right, 10, 10);
    // The path enters the right child, leaves it for the left, which has no target, comes back,
    // moves 5 to the right, then lets go of the button. That gives enter, leave, enter, over and
    // drop. Feedback is asked for on the four steps with the button held, and it is none over the
    // left child.
    UserQueueDragPath({{overRight.x, overRight.y, MK_LBUTTON, FALSE},
                       {overLeft.x, overLeft.y, MK_LBUTTON, FALSE},
                       {overRight.x, overRight.y, MK_LBUTTON, FALSE},
                       {overRight.x + 5, overRight.y, MK_LBUTTON, FALSE},
                       {overRight.x + 5, overRight.y, 0, FALSE}});
    // A value that no drag returns, so the check below shows that the call wrote its own.
    DWORD effect = 0xFF;
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "leave", "enter", "over", "drop"}));
    EXPECT_EQ(target.droppedFiles, std::vector<std::string>{"/video/a.mpg"});
    EXPECT_EQ(source.feedback,
              (std::vector<DWORD>{DROPEFFECT_MOVE, DROPEFFECT_NONE, DROPEFFECT_MOVE, DROPEFFECT_MOVE}));

    // Escape cancels and leaves the target.
    target.calls.clear();
    // The first step enters the target. The second has Escape set, so the drag ends with a leave
    // although the button is still down.
    UserQueueDragPath({{overRight.x, overRight.y, MK_LBUTTON, FALSE}, {overRight.x, overRight.y, MK_LBUTTON, TRUE}});
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "leave"}));

    // Effects the source does not allow are not given.
    target.calls.clear();
    // The target answers move (2) while only copy (1) is allowed, so 1 & 2 = 0. Letting go of the
    // button with no effect counts as a cancel, not a drop.
    UserQueueDragPath({{overRight.x, overRight.y, MK_LBUTTON, FALSE}, {overRight.x, overRight.y, 0, FALSE}});
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "leave"}));

    // Offscreen, a drag with no path is cancelled at once.
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    RevokeDragDrop(right);
    EXPECT_EQ(target.refs.load(), 1u);
    EXPECT_EQ(data.refs.load(), 1u);
}

TEST_F(DragDrop, RegistrationErrors) {
    Target target;
    EXPECT_EQ(RegisterDragDrop(nullptr, &target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RegisterDragDrop(left, nullptr), E_INVALIDARG);
    ASSERT_EQ(RegisterDragDrop(left, &target), S_OK);
    // One reference is the test's, the other is held by the registration.
    EXPECT_EQ(target.refs.load(), 2u);
    EXPECT_EQ(RegisterDragDrop(left, &target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RevokeDragDrop(left), S_OK);
    EXPECT_EQ(RevokeDragDrop(left), DRAGDROP_E_NOTREGISTERED);
    // The refused second registration kept no reference, or the count would be 2 here.
    EXPECT_EQ(target.refs.load(), 1u);
    // A window destroyed with its target registered lets it go.
    ASSERT_EQ(RegisterDragDrop(left, &target), S_OK);
    DestroyWindow(left);
    Target other;
    ASSERT_EQ(RegisterDragDrop(right, &other), S_OK);
    // The count is checked after another drop has gone through the layer, by which time the
    // destroyed window's registration must have let go of its target.
    UserSimulateDesktopDrop(top, 250, 10, {{"text/plain", "x"}}, MK_LBUTTON, DROPEFFECT_COPY, FALSE);
    EXPECT_EQ(target.refs.load(), 1u);
    // The target is on the stack, so it has to be unregistered before the test returns.
    RevokeDragDrop(right);
}

// ---- the dropped-files block from outside ----

HGLOBAL Block(const std::string& bytes) {
    // The caller has to free the block.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// The header takes 20 bytes, so an offset of 20 puts the names right behind it.
std::string Header(DWORD offset, BOOL wide) {
    DROPFILES d{};
    d.pFiles = offset;
    d.fWide = wide;
    return std::string(reinterpret_cast<const char*>(&d), sizeof d);
}

// The lengths are written out because the names contain zeros. A missing empty name at the end is
// tolerated, since "/a" and "/bb" are both complete in 7 bytes. With 6 bytes "/bb" has no ending
// zero, and then the whole list counts as 0, not just the broken name. An offset of 4 would read
// the header itself as names.
TEST(DroppedFiles, MalformedBlocksAnswerNothingAndNamesAreCutToTheBuffer) {
    struct Case {
        const char* what;
        std::string bytes;
        UINT count;
    } cases[] = {
        {"well formed", Header(20, FALSE) + std::string("/a\0/bb\0\0", 8), 2},
        {"no final empty name", Header(20, FALSE) + std::string("/a\0/bb\0", 7), 2},
        {"name runs off the block", Header(20, FALSE) + std::string("/a\0/bb", 6), 0},
        {"offset past the end", Header(400, FALSE) + std::string("/a\0\0", 4), 0},
        {"offset inside the header", Header(4, FALSE) + std::string("/a\0\0", 4), 0},
        {"shorter than the header", std::string(10, '\0'), 0},
        {"wide names", Header(20, TRUE) + std::string("/\0a\0\0\0/\0b\0\0\0\0\0", 14), 2},
        {"wide name runs off", Header(20, TRUE) + std::string("/\0a\0", 4), 0},
        {"empty list", Header(20, FALSE) + std::string("\0", 1), 0},
    };
    for (const Case& c : cases) {
        HGLOBAL h = Block(c.bytes);
        EXPECT_EQ(DragQueryFile(reinterpret_cast<HDROP>(h), 0xFFFFFFFF, nullptr, 0), c.count) << c.what;
        GlobalFree(h);
    }
    HGLOBAL h = Block(Header(20, TRUE) + std::string("/\0a\0\0\0/\0b\0\0\0\0\0", 14));
    char name[8];
    // The wide name comes back in single bytes, and the length counts characters: 2 for "/b".
    EXPECT_EQ(DragQueryFile(reinterpret_cast<HDROP>(h), 1, name, sizeof name), 2u);
    EXPECT_STREQ(name, "/b");
    // Valid indexes are 0 and 1, so 2 is just past the end.
    EXPECT_EQ(DragQueryFile(reinterpret_cast<HDROP>(h), 2, name, sizeof name), 0u);
    GlobalFree(h);
    h = Block(Header(20, FALSE) + std::string("/video/long.mpg\0\0", 17));
    // Without a buffer the call tells the full length: 7 for "/video/" and 8 for "long.mpg" make
    // 15.
    EXPECT_EQ(DragQueryFile(reinterpret_cast<HDROP>(h), 0, nullptr, 0), 15u);
    // The buffer of 8 takes 7 characters and the ending zero, and the return value is what was
    // copied, not the full length.
    EXPECT_EQ(DragQueryFile(reinterpret_cast<HDROP>(h), 0, name, sizeof name), 7u);
    EXPECT_STREQ(name, "/video/");
    GlobalFree(h);
    EXPECT_EQ(DragQueryFile(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

}  // namespace
