// The drop dialog: which drags its extension filters take, drops refused while
// disabled or rejected, the transition control's data, the drag-scroll keys,
// dragging files out to another window in either format, a drag that comes
// back over its own dialog, and the file-list block byte for byte.
#include "dialog_fixture.h"
#include "ui/drop_dialog.h"

#include <cstring>
#include <string>
#include <vector>

using namespace dialog_test;

namespace {

// Drives drags between two live dialogs and checks what arrives. DropDialog sets up OLE, then
// creates left and right, both TestDropDialog, which record what their overrides receive; a test
// simulates a desktop drop or queues a mouse path and reads those records. Left is the source of
// drags out, right the usual target, and PlainTarget plays a window without the private format.
// The last test needs no window: it compares the block of BuildDropFiles with expected bytes and
// with the window layer's own.
enum : UINT { kLeftDialog = 5201, kRightDialog = 5202 };

const DLGITEMLAYOUT kItems[] = {{3001, "Static", "drop here", WS_VISIBLE, 0, 4, 4, 80, 16}};
const DLGLAYOUT kLeftLayout = {WS_POPUP | WS_CAPTION, 0, 40, 40, 300, 200, "Left", nullptr, nullptr, 9, kItems, 1};
const DLGLAYOUT kRightLayout = {WS_POPUP | WS_CAPTION, 0, 420, 40, 300, 200, "Right", nullptr, nullptr, 9, kItems, 1};

// Sizes the buffer with one character more for the NUL that DragQueryFile writes, then pops it, so
// names of different lengths come back whole and can be compared directly.
std::vector<std::string> NamesOf(HGLOBAL block) {
    std::vector<std::string> names;
    HDROP drop = static_cast<HDROP>(block);
    for (UINT i = 0; i < ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
        std::string name(::DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
        ::DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size()));
        name.pop_back();
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> Texts(const CStringArray& list) {
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) out.emplace_back(static_cast<LPCSTR>(list[i]));
    return out;
}

// Takes the whole block by its GlobalSize, embedded and trailing NULs included, so a comparison
// checks the size too.
std::string Bytes(HGLOBAL block) {
    const char* p = static_cast<const char*>(::GlobalLock(block));
    std::string bytes(p, ::GlobalSize(block));
    ::GlobalUnlock(block);
    return bytes;
}

// The MIME name under which Qt carries a registered Windows format; offering it makes
// g_cfKavrionControl available to the dialog.
const std::string kControlMime = "application/x-qt-windows-mime;value=\"KavrionControl\"";

// Says what reached it; answers drags with `effect`.
class TestDropDialog : public CDropDialog {
public:
    explicit TestDropDialog(UINT id) : CDropDialog(id) {}
    DROPEFFECT effect = DROPEFFECT_COPY;
    bool reject = false;
    std::vector<std::string> dropped;
    std::vector<std::string> extensions;  // of the drag, as GetDropEffect saw them
    DROPEFFECT controlEffect = DROPEFFECT_NONE;
    int controlEnters = 0;
    std::string controlData;

    // Copies the extensions here because CDropDialog::OnDrop clears them before it calls
    // OnDropFiles. A drag the filters refuse does not get this far, so the record stays empty, and
    // the filter test relies on that.
    DROPEFFECT GetDropEffect(CPoint) override {
        extensions = Texts(GetDragExtensions());
        return effect;
    }
    void OnDropFiles(HGLOBAL block) override {
        dropped = NamesOf(block);
        if (reject) RejectDrop();
    }
    DROPEFFECT OnDragEnterControl(COleDataObject*, DWORD, CPoint) override {
        ++controlEnters;
        return controlEffect;
    }
    BOOL OnDropControl(COleDataObject* data, DROPEFFECT, CPoint) override {
        // GetGlobalData hands the block over, so this override frees it, unlike OnDropFiles, whose
        // block belongs to the caller.
        HGLOBAL block = data->GetGlobalData(static_cast<CLIPFORMAT>(g_cfKavrionControl));
        if (!block) return FALSE;
        controlData = Bytes(block);
        ::GlobalFree(block);
        return TRUE;
    }
};

// A window that knows CF_HDROP only.
class PlainTarget : public COleDropTarget {
public:
    int drops = 0;
    DROPEFFECT OnDragEnter(CWnd* w, COleDataObject* d, DWORD k, CPoint p) override { return OnDragOver(w, d, k, p); }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint) override {
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) override { return ++drops, TRUE; }
};

class DropDialog : public OleTest {
protected:
    void SetUp() override {
        // OLE must be ready before the dialogs are created, since their OnInitDialog registers
        // drop targets with it.
        OleTest::SetUp();
        Register(kLeftDialog, kLeftLayout);
        Register(kRightDialog, kRightLayout);
        for (TestDropDialog* d : {&left, &right}) {
            ASSERT_TRUE(d->Create(d == &left ? kLeftDialog : kRightDialog));
            d->ShowWindow(SW_SHOW);
        }
        Pump();
    }
    void TearDown() override {
        // The windows go first: their OnNcDestroy revokes the drop targets, which has to happen
        // before the base ends OLE for the thread.
        left.DestroyWindow();
        right.DestroyWindow();
        OleTest::TearDown();
    }
    static POINT Screen(CWnd& w, int x, int y) {
        POINT p{x, y};
        w.ClientToScreen(&p);
        return p;
    }
    // The text/uri-list format ends each entry with CR LF; the path's own leading slash completes
    // the three slashes of a file URI.
    static std::string UriList(const std::vector<std::string>& paths) {
        std::string list;
        for (const std::string& p : paths) list += "file://" + p + "\r\n";
        return list;
    }
    // Copy and move are both allowed, so the effect returned is the dialog's own choice, or NONE
    // when the drop was refused.
    DWORD DropFiles(TestDropDialog& d, const std::vector<std::string>& paths, DWORD keys = MK_LBUTTON) {
        return UserSimulateDesktopDrop(d.m_hWnd, 150, 100, {{"text/uri-list", UriList(paths)}}, keys,
                                       DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE);
    }
    TestDropDialog left{kLeftDialog}, right{kRightDialog};
};

TEST_F(DropDialog, ExtensionFiltersDecideWhichDragsAreTaken) {
    // 290 letters plus "/v/" and ".mpg" make 297 characters, beyond the 260 of MAX_PATH, so a
    // buffer of that size would lose the extension.
    const std::string longName = "/v/" + std::string(290, 'n') + ".mpg";
    struct Case {
        const char* include;
        const char* exclude;
        std::vector<std::string> files;
        std::vector<std::string> extensions;  // empty when the drag is refused
    } cases[] = {
        {"MPG, AVI", "", {"/v/A.mpg", "/v/b.AVI"}, {"MPG", "AVI"}},
        {"MPG, AVI", "", {"/v/A.mpg", "/v/b.AVI", "/v/c.wmv"}, {}},
        {"MPG,AVI", nullptr, {"/v/readme"}, {}},         // no extension fails any include list
        {"mpg", "", {"/v/x.MPG", "/v/y.Mpg"}, {"MPG"}},  // case does not count
        {"", "wmv", {"/v/x.mpg", "/v/y.WMV"}, {}},
        {nullptr, " wmv ,asf", {"/v/x.mpg", "/v/readme", "/v/z.mpg"}, {"MPG", ""}},
        {"", "", {"/v/a.b.c", "/v/trailing."}, {"C", ""}},
        {"", "", {"/v/my.clips/take"}, {""}},  // a folder's dot is no extension
        {"mpg", "", {longName}, {"MPG"}},      // the whole name counts, however long
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front() + " with " + (c.include ? c.include : "-") + " / " +
                     (c.exclude ? c.exclude : "-"));
        // One dialog serves the cases, so filters and records are set anew; SetExtensionFilters
        // replaces both lists, and a null text gives an empty one.
        right.EnableDrop(TRUE);
        right.SetExtensionFilters(c.include, c.exclude);
        right.dropped.clear();
        right.extensions.clear();
        // An accepted drag here has at least one entry, an empty string for a file without
        // extension, so an empty list can stand for a refusal: {""} is taken, {} is not.
        const bool taken = !c.extensions.empty();
        EXPECT_EQ(DropFiles(right, c.files), static_cast<DWORD>(taken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
        EXPECT_EQ(right.extensions, c.extensions);
        EXPECT_EQ(right.dropped, taken ? c.files : std::vector<std::string>{});
        EXPECT_TRUE(right.GetDragExtensions().IsEmpty()) << "the drop clears the drag's state";
    }
}

TEST_F(DropDialog, DropsAreRefusedWhileDisabledOrRejected) {
    // Disabled by default: refused, also when Ctrl makes the drag show a copy.
    for (DWORD keys : {DWORD(MK_LBUTTON), DWORD(MK_LBUTTON | MK_CONTROL), DWORD(MK_RBUTTON)}) {
        SCOPED_TRACE(keys);
        EXPECT_EQ(DropFiles(right, {"/v/a.mpg"}, keys), static_cast<DWORD>(DROPEFFECT_NONE));
        EXPECT_TRUE(right.dropped.empty());
    }
    right.EnableDrop(TRUE);
    right.reject = true;
    EXPECT_EQ(DropFiles(right, {"/v/a.mpg"}), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(right.dropped, std::vector<std::string>{"/v/a.mpg"}) << "OnDropFiles saw the files, then rejected them";
    right.reject = false;
    // The same drop succeeds once reject is off, which shows that a rejection does not outlast its
    // own drop.
    EXPECT_EQ(DropFiles(right, {"/v/a.mpg"}), static_cast<DWORD>(DROPEFFECT_COPY));
}

TEST_F(DropDialog, TheControlsDragDataGoesToItsOwnOperations) {
    right.EnableDrop(TRUE);
    const std::vector<std::pair<std::string, std::string>> data{{kControlMime, "effect=12;"}};
    EXPECT_EQ(UserSimulateDesktopDrop(right.m_hWnd, 150, 100, data, MK_LBUTTON, DROPEFFECT_COPY, TRUE),
              static_cast<DWORD>(DROPEFFECT_NONE))
        << "the base refuses control data";
    // OnDragOver asks OnDragEnterControl too, so the number of calls depends on the mouse steps;
    // the test wants just more than none.
    EXPECT_GT(right.controlEnters, 0);
    EXPECT_TRUE(right.controlData.empty());

    right.controlEffect = DROPEFFECT_COPY;
    EXPECT_EQ(UserSimulateDesktopDrop(right.m_hWnd, 150, 100, data, MK_LBUTTON, DROPEFFECT_COPY, TRUE),
              static_cast<DWORD>(DROPEFFECT_COPY));
    // "effect=12;" is 10 characters long; what follows them in the block is not compared.
    EXPECT_EQ(right.controlData.substr(0, 10), "effect=12;");
    EXPECT_TRUE(right.dropped.empty());
    EXPECT_TRUE(right.extensions.empty()) << "control data passes no file filter";
}

TEST_F(DropDialog, DragScrollIsDecidedByTheKeysAlone) {
    // A forwarder of its own, not registered with OLE. OnDragScroll does not consult the dialog,
    // so it makes no difference that dropping is still disabled.
    CDropTargetForwarder forwarder(&right);
    struct Case {
        DWORD keys;
        DROPEFFECT effect;
    } cases[] = {
        {MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK | DROPEFFECT_SCROLL},
        {MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_SCROLL},
        {MK_ALT, DROPEFFECT_MOVE | DROPEFFECT_SCROLL},
        {MK_SHIFT, DROPEFFECT_MOVE | DROPEFFECT_SCROLL},
        {MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE},
        {0, DROPEFFECT_COPY | DROPEFFECT_MOVE},
    };
    for (const Case& c : cases) EXPECT_EQ(forwarder.OnDragScroll(&right, c.keys, CPoint(5, 5)), c.effect) << c.keys;
}

TEST_F(DropDialog, FilesDraggedOutArriveExactlyInEitherFormat) {
    right.EnableDrop(TRUE);
    // The second path has 307 characters, more than MAX_PATH; the last two hold accented and
    // Japanese letters, whose bytes must arrive unchanged.
    const std::vector<std::string> paths = {
        "/v/short.mpg",
        "/v/" + std::string(300, 'x') + ".avi",
        "/v/vidéo été/clip ü.mpg",
        "/v/日本語.mpg",
    };
    CStringArray list;
    for (const std::string& p : paths) list.Add(CString(p.c_str()));
    POINT over = Screen(right, 150, 100);
    for (BOOL privateFormat : {FALSE, TRUE}) {
        SCOPED_TRACE(privateFormat);
        right.dropped.clear();
        // The first step holds the left button over right, the second releases it there; the
        // change from MK_LBUTTON to 0 is what drops.
        UserQueueDragPath({{over.x, over.y, MK_LBUTTON, FALSE}, {over.x, over.y, 0, FALSE}});
        EXPECT_EQ(left.DragFiles(&list, DROPEFFECT_COPY, privateFormat), static_cast<DROPEFFECT>(DROPEFFECT_COPY));
        EXPECT_EQ(right.dropped, paths);
    }

    // A window that does not know the private format refuses it, and takes CF_HDROP.
    CWnd plain;
    ASSERT_TRUE(
        plain.CreateEx(0, AfxRegisterWndClass(0), "plain", WS_POPUP | WS_VISIBLE, 40, 400, 200, 120, nullptr, nullptr));
    PlainTarget target;
    ASSERT_TRUE(target.Register(&plain));
    Pump();
    POINT inPlain = Screen(plain, 50, 50);
    UserQueueDragPath({{inPlain.x, inPlain.y, MK_LBUTTON, FALSE}, {inPlain.x, inPlain.y, 0, FALSE}});
    EXPECT_EQ(left.DragFiles(&list, DROPEFFECT_COPY, TRUE), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    EXPECT_EQ(target.drops, 0);
    UserQueueDragPath({{inPlain.x, inPlain.y, MK_LBUTTON, FALSE}, {inPlain.x, inPlain.y, 0, FALSE}});
    EXPECT_EQ(left.DragFiles(&list, DROPEFFECT_COPY, FALSE), static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    EXPECT_EQ(target.drops, 1);
    target.Revoke();
    plain.DestroyWindow();
}

TEST_F(DropDialog, ADragBackOverItsOwnDialogEndsAtOnce) {
    right.EnableDrop(TRUE);
    left.EnableDrop(TRUE);
    CStringArray list;
    list.Add("/v/a.mpg");
    POINT self = Screen(left, 150, 100), other = Screen(right, 150, 100);

    // The path enters left itself, stays for a step, then goes on to right and releases. The
    // OnDragEnter of left sets m_bOverSelf and CFileDropSource cancels, so the steps over right
    // must have no effect.
    UserQueueDragPath({{self.x, self.y, MK_LBUTTON, FALSE},
                       {self.x, self.y, MK_LBUTTON, FALSE},
                       {other.x, other.y, MK_LBUTTON, FALSE},
                       {other.x, other.y, 0, FALSE}});
    DROPEFFECT effect = DROPEFFECT_COPY;
    EXPECT_FALSE(left.DragFilesWithSource(&list, &effect, FALSE));
    EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    EXPECT_TRUE(right.dropped.empty()) << "the drag ended over its own dialog";
    EXPECT_TRUE(left.dropped.empty());
    EXPECT_FALSE(left.IsDraggingOut());

    // A second drag from the same dialog shows that DragFilesWithSource resets m_bOverSelf at its
    // start. Both effects are allowed and right answers copy, so copy comes back.
    UserQueueDragPath({{other.x, other.y, MK_LBUTTON, FALSE}, {other.x, other.y, 0, FALSE}});
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_TRUE(left.DragFilesWithSource(&list, &effect, FALSE));
    EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    EXPECT_EQ(right.dropped, std::vector<std::string>{"/v/a.mpg"});
}

TEST(DropFilesBlock, IsLaidOutByteForByteAndSizedToItsNames) {
    struct Case {
        std::vector<std::string> paths;
        // Lengths are given where NULs are embedded: "/a.mpg" with its NUL takes 7 bytes,
        // "/b/c.avi" 9 and the closing NUL 1, so 17.
        std::string names;  // after the 20-byte header
    } cases[] = {
        {{"/a.mpg", "/b/c.avi"}, std::string("/a.mpg\0/b/c.avi\0\0", 17)},
        {{}, std::string("\0", 1)},
        {{"/v/" + std::string(400, 'l') + ".mpg"}, "/v/" + std::string(400, 'l') + ".mpg" + std::string(2, '\0')},
        {{"/v/été.mpg"}, std::string("/v/été.mpg") + std::string(2, '\0')},
    };
    for (const Case& c : cases) {
        CStringArray list;
        for (const std::string& p : c.paths) list.Add(CString(p.c_str()));
        HGLOBAL block = CDropDialog::BuildDropFiles(&list);
        ASSERT_TRUE(block);
        // 0x14 is 20, the offset of the names, low byte first; the other fields are zero. The
        // explicit length keeps the NULs, at which a plain C string would end.
        const std::string header("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
        EXPECT_EQ(Bytes(block), header + c.names);
        // The window layer's own maker of the layout agrees.
        HGLOBAL reference = UserMakeDropFiles(c.paths);
        EXPECT_EQ(Bytes(block), Bytes(reference));
        ::GlobalFree(reference);
        ::GlobalFree(block);
    }
    HGLOBAL none = CDropDialog::BuildDropFiles(nullptr);
    // No list counts as an empty one: 20 bytes of header and the closing NUL.
    EXPECT_EQ(::GlobalSize(none), 21u);
    ::GlobalFree(none);
}

}  // namespace
