// The splitter's property page in a property frame, offscreen: the three lists as an
// IFO file fills them, and the choices they make in what the pins deliver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/media.h"
#include "support/splitter_graph.h"
#include "support/streams.h"
#include "user/olectl.h"
#include "user/test_hooks.h"
#include "user/user.h"

using namespace mpeg2splitter_test;

namespace {

// Control ids of the page's three lists. The tests reach a list only through GetDlgItem with
// these, so they must match the ids the page gives its controls.
constexpr int kAc3 = 1000, kLpcm = 1001, kSubtitle = 1003;

// A copy of one list's state, taken while the frame is open so that it can be checked after the
// frame and its windows are gone. A `selected` of -1 means no selection, as CB_GETCURSEL reports
// it.
struct ListState {
    std::vector<std::string> items;
    int selected = -1;
    bool enabled = false;
};

// Finds the page among the frame's direct children by the subtitle list it holds, since the frame
// has other child windows too. Returns null when no child has that control.
HWND PageOf(HWND frame) {
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, kSubtitle)) return child;
    return nullptr;
}

ListState Read(HWND page, int id) {
    ListState s;
    HWND list = GetDlgItem(page, id);
    // An empty list gives 0 and a failed message gives -1; either way the loop is skipped and
    // `items` stays empty.
    const int count = static_cast<int>(SendMessage(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // CB_GETLBTEXT is given no buffer size, so this array must be longer than the longest
        // item.
        char text[400] = "";
        SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        s.items.emplace_back(text);
    }
    s.selected = static_cast<int>(SendMessage(list, CB_GETCURSEL, 0, 0));
    s.enabled = IsWindowEnabled(list);
    return s;
}

// Chooses item `i` of list `id` as a person does: the selection, then its notification.
void Choose(HWND page, int id, int i) {
    HWND list = GetDlgItem(page, id);
    SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE by itself; without this message the list would change
    // but the page would not be told.
    SendMessage(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Handles waiting messages first, so that pending painting is done before the grab. An image is
// written only when the environment variable names a directory.
void KeepGrab(HWND frame, const char* name) {
    UserProcessPending();
    const char* dir = std::getenv("LUMETRA_GRAB_DIR");
    if (dir && *dir) {
        EXPECT_TRUE(UserGrabWindowToFile(frame, (std::string(dir) + "/" + name).c_str()));
    }
}

// Shows the one page for one filter. The tests queue their step before this call and read its
// results after it returns.
HRESULT ShowPage(IUnknown* filter) {
    CLSID page = CLSID_SplitterPage;
    return OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 1, &filter, 1, &page, 0, 0, nullptr);
}

class SplitterPage : public SplitterGraph {};

TEST_F(SplitterPage, ListsTheIfoStreamsAndSwitchesThePins) {
    Media& m = Media::Get();
    auto* info = Query<ISplitterStreamInfo>(Splitter(), IID_ISplitterStreamInfo);
    // The IFO is loaded before the file is opened here, and the Subpicture pin is there to
    // connect; the next test takes the opposite order.
    ASSERT_EQ(S_OK, info->LoadIfo(m.TitleSetIfo().c_str()));
    const std::string vob = m.TitleSetVob();
    ASSERT_EQ(S_OK, Open(vob));
    RecordingSink* ac3 = Sink(u"AC3");
    RecordingSink* subpicture = Sink(u"Subpicture");
    ASSERT_TRUE(ac3 && subpicture);

    // The pins carry the sub-streams the scan found first; the lists show them selected.
    BYTE found[3] = {};
    info->GetSelectedIds(&found[0], &found[1], &found[2]);
    EXPECT_EQ(0x80, found[0]);
    EXPECT_EQ(0xA2, found[1]);
    ASSERT_TRUE(found[2] == 0x20 || found[2] == 0x21);
    ListState atStart[3], afterChoice[3];
    // The step runs inside ShowPage and writes to these locals by reference, so they must outlive
    // that call.
    UserQueuePropertyFrameStep([&](HWND frame) {
        HWND page = PageOf(frame);
        // A failure here leaves only the lambda; the test goes on with the default states.
        ASSERT_NE(nullptr, page);
        const int ids[3] = {kAc3, kLpcm, kSubtitle};
        for (int i = 0; i < 3; ++i) atStart[i] = Read(page, ids[i]);
        KeepGrab(frame, "splitter_page.bmp");
        Choose(page, kAc3, 1);
        Choose(page, kSubtitle, 0);  // "-- No Subtitle --"
        for (int i = 0; i < 3; ++i) afterChoice[i] = Read(page, ids[i]);
    });
    ASSERT_EQ(S_OK, ShowPage(Splitter()));

    EXPECT_EQ((std::vector<std::string>{"AC3[0x80] - English", "AC3[0x81] - Deutsch"}), atStart[0].items);
    EXPECT_EQ(0, atStart[0].selected);
    EXPECT_TRUE(atStart[0].enabled);
    EXPECT_EQ((std::vector<std::string>{"LPCM[0xa2] - "}), atStart[1].items);
    EXPECT_EQ(0, atStart[1].selected);
    EXPECT_EQ((std::vector<std::string>{"-- No Subtitle --", "Francais[0x20]", "Espanol[0x21]"}), atStart[2].items);
    // Item 0 is the "no subtitle" entry, so stream 0x20 is item 1 and 0x21 is item 2.
    EXPECT_EQ(found[2] - 0x20 + 1, atStart[2].selected);
    EXPECT_TRUE(atStart[2].enabled);
    EXPECT_EQ(1, afterChoice[0].selected);
    EXPECT_EQ(0, afterChoice[2].selected);

    BYTE ids[3] = {};
    info->GetSelectedIds(&ids[0], &ids[1], &ids[2]);
    EXPECT_EQ(0x81, ids[0]);
    // 0xFF is the id that stands for no subtitle stream.
    EXPECT_EQ(0xFF, ids[2]);
    ASSERT_TRUE(RunToEnd());
    // The AC3 pin carries the second AC-3 stream; the Subpicture pin, still there, nothing.
    EXPECT_TRUE(Extract(vob, "0:a:1", "ac3") == ac3->bytes);
    EXPECT_TRUE(subpicture->deliveries.empty());
    // A pin with no stream chosen must still pass on the end of the stream, exactly once.
    EXPECT_EQ(1, subpicture->endOfStreams);
}

TEST_F(SplitterPage, ChoosingASubtitleAddsTheSubpicturePinWithThatStream) {
    Media& m = Media::Get();
    // Connected before the IFO is read: no Subpicture pin yet.
    ASSERT_EQ(S_OK, Open(m.Dvd()));
    auto* info = Query<ISplitterStreamInfo>(Splitter(), IID_ISplitterStreamInfo);
    ASSERT_EQ(S_OK, info->LoadIfo(m.TitleSetIfo().c_str()));
    // Loading the IFO alone adds no pin; the choice in the list does.
    EXPECT_EQ(nullptr, Output(u"Subpicture"));
    // Item 2 is the second subtitle, 0x21, so a pin left on the first stream, 0x20, would fail the
    // last check.
    UserQueuePropertyFrameStep([&](HWND frame) { Choose(PageOf(frame), kSubtitle, 2); });
    ASSERT_EQ(S_OK, ShowPage(Splitter()));
    EXPECT_NE(nullptr, Output(u"Subpicture"));
    BYTE ids[3] = {};
    info->GetSelectedIds(&ids[0], &ids[1], &ids[2]);
    EXPECT_EQ(0x21, ids[2]);  // the stream chosen, not the new pin's first
}

TEST_F(SplitterPage, WithoutAnIfoOnlyNoSubtitleShowsDisabled) {
    ASSERT_EQ(S_OK, Open(Media::Get().Dvd()));
    ListState lists[3];
    UserQueuePropertyFrameStep([&](HWND frame) {
        HWND page = PageOf(frame);
        ASSERT_NE(nullptr, page);
        lists[0] = Read(page, kAc3);
        lists[1] = Read(page, kLpcm);
        lists[2] = Read(page, kSubtitle);
        // The list is empty, so index 0 selects nothing, yet the page still gets the notification
        // and must cope with it.
        Choose(page, kAc3, 0);  // nothing there: nothing changes
    });
    ASSERT_EQ(S_OK, ShowPage(Splitter()));
    EXPECT_TRUE(lists[0].items.empty());
    EXPECT_FALSE(lists[0].enabled);
    EXPECT_TRUE(lists[1].items.empty());
    EXPECT_FALSE(lists[1].enabled);
    EXPECT_EQ(std::vector<std::string>{"-- No Subtitle --"}, lists[2].items);
    EXPECT_FALSE(lists[2].enabled);
    EXPECT_EQ(nullptr, Output(u"Subpicture"));
}

TEST_F(SplitterPage, IsNamedAsItsStringTableSpellsIt) {
    IPropertyPage* page = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SplitterPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                     reinterpret_cast<void**>(&page)));
    PROPPAGEINFO info{};
    ASSERT_EQ(S_OK, page->GetPageInfo(&info));
    std::u16string title(info.pszTitle);
    // The caller owns the title string; it is copied into `title` before being freed.
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(u"Spitter Property", title);
    EXPECT_EQ(293, info.size.cx);
    EXPECT_EQ(224, info.size.cy);
    auto* pages = Query<ISpecifyPropertyPages>(Splitter(), IID_ISpecifyPropertyPages);
    CAUUID list{};
    ASSERT_EQ(S_OK, pages->GetPages(&list));
    ASSERT_EQ(1u, list.cElems);
    EXPECT_TRUE(IsEqualGUID(CLSID_SplitterPage, list.pElems[0]));
    // The array of page ids is the caller's to free as well, after its last use above.
    CoTaskMemFree(list.pElems);
    // A count of 0 shows that this was the last reference and that GetPageInfo kept none.
    EXPECT_EQ(0u, page->Release());
}

}  // namespace
