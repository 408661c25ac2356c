// MFC's drag and drop: a registered COleDropTarget sees the drags over its
// window in client coordinates, COleDataSource offers cached blocks, and
// COleDropSource decides when a drag drops or ends.
#include <gtest/gtest.h>

#include "mfc/afxole.h"
#include "user/test_hooks.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Asking for index 0xFFFFFFFF makes DragQueryFile return the number of files, so an empty list
// yields an empty vector. The handle is only read here; whoever passed it in still has to free it.
std::vector<std::string> Paths(HGLOBAL h) {
    std::vector<std::string> out;
    HDROP drop = reinterpret_cast<HDROP>(h);
    char path[MAX_PATH];
    for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
        // Since path is a char array, sizeof gives the size in characters that the call expects,
        // terminator included.
        DragQueryFile(drop, i, path, sizeof path);
        out.push_back(path);
    }
    return out;
}

// Takes file lists with COPY; with Ctrl and Shift it scrolls with LINK.
class FileTarget : public COleDropTarget {
public:
    // Callbacks are logged in order and the tests compare the whole sequence, so a test with
    // several drags clears this between them.
    std::vector<std::string> calls;
    std::vector<std::string> dropped;
    CPoint lastPoint;
    BOOL acceptDrop = TRUE;
    // Zero means OnDrop does not look for a private format, and sawPrivate then stays false.
    UINT privateFormat = 0;
    bool sawPrivate = false;

    // Entering is answered by OnDragOver, so one entry logs two words, "enter" and then "over".
    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override {
        calls.push_back("enter");
        return OnDragOver(wnd, data, keys, point);
    }
    // The answer depends only on the offered formats. The keys and the effects the source allows
    // play no part in it.
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint point) override {
        calls.push_back("over");
        lastPoint = point;
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    // Both keys must be down; either alone gives DROPEFFECT_NONE, and the move then goes on to
    // OnDragOver. Nothing is logged here, so a step that scrolls leaves no entry in calls.
    DROPEFFECT OnDragScroll(CWnd*, DWORD keys, CPoint) override {
        return (keys & MK_CONTROL) && (keys & MK_SHIFT) ? DROPEFFECT_LINK | DROPEFFECT_SCROLL : DROPEFFECT_NONE;
    }
    // The effect is logged as its number: DROPEFFECT_COPY gives "drop 1" and DROPEFFECT_LINK gives
    // "drop 4".
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
        calls.push_back("drop " + std::to_string(effect));
        lastPoint = point;
        HGLOBAL files = data->GetGlobalData(CF_HDROP);
        dropped = Paths(files);
        // GetGlobalData hands over a block of the caller's own. Paths has already copied the
        // strings out, so the block can go.
        GlobalFree(files);
        if (privateFormat) sawPrivate = data->IsDataAvailable(static_cast<CLIPFORMAT>(privateFormat));
        return acceptDrop;
    }
    void OnDragLeave(CWnd*) override { calls.push_back("leave"); }
};

class MfcOle : public ::testing::Test {
protected:
    // The order matters: registering a drop target needs OLE to be initialised and a window that
    // exists. Pending messages are then processed so that each test starts with a settled window.
    void SetUp() override {
        ASSERT_TRUE(AfxOleInit());
        ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "drops", WS_POPUP | WS_VISIBLE, 40, 30, 300, 200, nullptr,
                                 nullptr));
        ASSERT_TRUE(target.Register(&wnd));
        UserProcessPending();
    }
    // Undoes SetUp backwards: the target is revoked while its window still exists, and OLE is shut
    // down last.
    void TearDown() override {
        target.Revoke();
        wnd.DestroyWindow();
        OleUninitialize();
    }
    // The popup has no border or caption, so its client area starts at the window's own corner
    // (40, 30). Screen(50, 60) therefore gives (90, 90).
    POINT Screen(int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(wnd.m_hWnd, &p);
        return p;
    }
    CWnd wnd;
    FileTarget target;
};

TEST_F(MfcOle, FilesDroppedFromTheDesktopReachTheTargetInClientCoordinates) {
    std::vector<std::pair<std::string, std::string>> files{{"text/uri-list", "file:///v/a.mpg\r\nfile:///v/b.avi\r\n"}};
    // The source allows copy and move, the target answers copy, and the result is the one effect
    // both agree on.
    EXPECT_EQ(UserSimulateDesktopDrop(wnd.m_hWnd, 120, 80, files, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE),
              static_cast<DWORD>(DROPEFFECT_COPY));
    // The first "over" comes from OnDragEnter passing the call on, the second from the move over
    // the window itself.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "over", "drop 1"}));
    EXPECT_EQ(target.dropped, (std::vector<std::string>{"/v/a.mpg", "/v/b.avi"}));
    EXPECT_EQ(target.lastPoint, CPoint(120, 80));

    // Text is refused: no drop, the target is left.
    target.calls.clear();
    EXPECT_EQ(UserSimulateDesktopDrop(wnd.m_hWnd, 10, 10, {{"text/plain", "x"}}, MK_LBUTTON, DROPEFFECT_COPY, TRUE),
              static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "over", "leave"}));

    // A target whose OnDrop says no gives no effect.
    target.acceptDrop = FALSE;
    // OnDrop still runs in this drag, but its FALSE turns the agreed copy into DROPEFFECT_NONE for
    // the source.
    EXPECT_EQ(UserSimulateDesktopDrop(wnd.m_hWnd, 10, 10, files, MK_LBUTTON, DROPEFFECT_COPY, TRUE),
              static_cast<DWORD>(DROPEFFECT_NONE));
}

// Records the feedback it is given.
class RecordingSource : public COleDropSource {
public:
    std::vector<DROPEFFECT> feedback;
    // The base class still gives the answer, so recording does not change how the drag behaves.
    SCODE GiveFeedback(DROPEFFECT effect) override {
        feedback.push_back(effect);
        return COleDropSource::GiveFeedback(effect);
    }
};

TEST_F(MfcOle, ADataSourceDragsItsCachedBlocksAndKeepsThem) {
    UINT kavrionFiles = RegisterClipboardFormat("KavrionFiles");
    target.privateFormat = kavrionFiles;
    RecordingSource source;
    // The drag path is given in screen coordinates, while the target gets client ones.
    POINT in = Screen(50, 60);
    {
        COleDataSource data;
        // The source takes over each block passed to CacheGlobalData, which is why the test frees
        // none of them.
        data.CacheGlobalData(CF_HDROP, UserMakeDropFiles({"/v/one.mpg"}));
        data.CacheGlobalData(static_cast<CLIPFORMAT>(kavrionFiles), UserMakeDropFiles({"/v/private.mpg"}));
        data.CacheGlobalData(CF_HDROP, UserMakeDropFiles({"/v/two.mpg"}));  // replaces the first
        // Three steps at one point: enter with the left button down, add Ctrl and Shift so that
        // the target scrolls, then release everything, which drops. The last field of a step is
        // the Escape key.
        UserQueueDragPath({{in.x, in.y, MK_LBUTTON, FALSE},
                           {in.x, in.y, MK_LBUTTON | MK_CONTROL | MK_SHIFT, FALSE},
                           {in.x, in.y, 0, FALSE}});
        // The last answer was DROPEFFECT_LINK | DROPEFFECT_SCROLL. The scroll bit is feedback
        // only, so the drop and the result carry plain DROPEFFECT_LINK.
        EXPECT_EQ(data.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_LINK, nullptr, &source),
                  static_cast<DROPEFFECT>(DROPEFFECT_LINK));
        EXPECT_EQ(target.dropped, std::vector<std::string>{"/v/two.mpg"});
        EXPECT_TRUE(target.sawPrivate);
        // Ctrl and Shift: the scroll answer stands instead of OnDragOver's.
        EXPECT_EQ(source.feedback, (std::vector<DROPEFFECT>{DROPEFFECT_COPY, DROPEFFECT_LINK | DROPEFFECT_SCROLL}));
        // There is one "over" only, from the entry; the second step was answered by OnDragScroll.
        EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "drop 4"}));

        // The blocks stay the source's: a second drag offers them again.
        COleDataObject view;
        // FALSE means the view does not take over a reference, so the source alone ends its own
        // life at the end of the block.
        view.Attach(data.GetInterface(), FALSE);
        EXPECT_TRUE(view.IsDataAvailable(CF_HDROP));
        EXPECT_FALSE(view.IsDataAvailable(CF_TEXT));
        HGLOBAL copy = view.GetGlobalData(static_cast<CLIPFORMAT>(kavrionFiles));
        EXPECT_EQ(Paths(copy), std::vector<std::string>{"/v/private.mpg"});
        GlobalFree(copy);
        std::vector<CLIPFORMAT> formats;
        view.BeginEnumFormats();
        FORMATETC f;
        while (view.GetNextFormat(&f)) formats.push_back(f.cfFormat);
        // Caching CF_HDROP a second time replaced the block in its old place, so the format is
        // listed once and still comes first.
        EXPECT_EQ(formats, (std::vector<CLIPFORMAT>{CF_HDROP, static_cast<CLIPFORMAT>(kavrionFiles)}));
    }
    // Escape cancels: nothing dropped, the target left.
    target.calls.clear();
    COleDataSource data;
    data.CacheGlobalData(CF_HDROP, UserMakeDropFiles({"/v/a.mpg"}));
    // The button stays down in the second step and Escape is set, so the drag ends by cancelling
    // and not by a release.
    UserQueueDragPath({{in.x, in.y, MK_LBUTTON, FALSE}, {in.x, in.y, MK_LBUTTON, TRUE}});
    EXPECT_EQ(data.DoDragDrop(), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "leave"}));
}

TEST(MfcOleDropSource, DefaultDecisions) {
    COleDropSource source;
    // No drag loop runs here, so the test fills in by hand the fields that QueryContinueDrag
    // reads.
    source.m_dwButtonDrop = MK_LBUTTON;
    source.m_dwButtonCancel = MK_RBUTTON;
    source.m_bDragStarted = TRUE;
    // Escape cancels even with the left button down, and so does the cancel button. With the drop
    // button up, the answer depends on started: TRUE drops, FALSE cancels, so a click that never
    // became a drag drops nothing. In the remaining cases the drag goes on with S_OK.
    struct Case {
        BOOL escape;
        DWORD keys;
        BOOL started;
        SCODE result;
    } cases[] = {
        {FALSE, MK_LBUTTON, TRUE, S_OK},
        {FALSE, MK_LBUTTON | MK_CONTROL, TRUE, S_OK},
        {TRUE, MK_LBUTTON, TRUE, DRAGDROP_S_CANCEL},
        {FALSE, MK_LBUTTON | MK_RBUTTON, TRUE, DRAGDROP_S_CANCEL},
        {FALSE, 0, TRUE, DRAGDROP_S_DROP},
        {FALSE, 0, FALSE, DRAGDROP_S_CANCEL},
    };
    for (const Case& c : cases) {
        source.m_bDragStarted = c.started;
        EXPECT_EQ(source.QueryContinueDrag(c.escape, c.keys), c.result)
            << c.escape << " " << c.keys << " " << c.started;
    }
}

TEST(MfcOleDataObject, GlobalDataIsTheCallersOwnAndEmptyAnswersNothing) {
    COleDataObject empty;
    EXPECT_FALSE(empty.IsDataAvailable(CF_HDROP));
    // With nothing attached, the object answers null and does not fail in some other way.
    EXPECT_EQ(empty.GetGlobalData(CF_HDROP), nullptr);
    COleDataSource source;
    // Three bytes hold 'h', 'i' and the terminator, which EXPECT_STREQ relies on below.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(text), "hi", 3);
    GlobalUnlock(text);
    source.CacheGlobalData(CF_TEXT, text);
    COleDataObject data;
    data.Attach(source.GetInterface(), FALSE);
    HGLOBAL got = data.GetGlobalData(CF_TEXT);
    ASSERT_NE(got, nullptr);
    // A different handle shows that the block was copied, so freeing got leaves the source's
    // cached text alone.
    EXPECT_NE(got, text);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "hi");
    GlobalUnlock(got);
    GlobalFree(got);
    // Detach gives back the very pointer that was attached.
    EXPECT_EQ(data.Detach(), source.GetInterface());
}

}  // namespace
