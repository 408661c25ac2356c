// The base class, the catalogue with its runtime records, the parameter text,
// the audio cross-fade and the rectangle copy.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "test_pictures.h"
#include "transitions/trans_base.h"
#include "transitions/trans_catalogue.h"
#include "transitions/trans_effects.h"
#include "transitions/trans_random.h"
#include "win32/dib.h"

using namespace transitions_test;

namespace {

// Drives effects both through the built list and as single objects. The fixture builds the list
// before each of its tests and deletes the objects afterwards, so changed fields do not carry over
// to the next test. Effects are reached by list index, which has to match the catalogue index.
// Rendering tests start from buffers filled with kFill, so that a pixel left alone can be told
// from a drawn one. Tests that install a random source or a panel opener change state shared by
// the whole process and reset it at their end.
class EffectList : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BuildTransEffectList(list, owner())); }
    // The list holds plain pointers, so taking one out does not free the object; it is deleted
    // here. RemoveHead needs a non-empty list, hence the test before each call.
    void TearDown() override {
        while (!list.IsEmpty()) delete list.RemoveHead();
    }
    // An index outside the list gives null. The cast is unchecked and relies on the list holding
    // CTransBase objects, which the first test confirms with IsKindOf.
    CTransBase* At(int index) {
        POSITION pos = list.FindIndex(index);
        return pos ? static_cast<CTransBase*>(list.GetAt(pos)) : nullptr;
    }
    // An invented address with no object behind it: it may be stored and compared, but not
    // dereferenced.
    static CKvEditTransCtrl* owner() { return reinterpret_cast<CKvEditTransCtrl*>(0x1234); }
    CObList list;
};

// A positive height means that rows are stored bottom up, and 24-bit rows are padded to a multiple
// of four bytes: six pixels take 18 bytes and occupy 20.
BITMAPINFOHEADER Header(int w, int h) {
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biBitCount = 24;
    return bih;
}

}  // namespace

TEST_F(EffectList, HoldsTheCatalogueInOrderWithRuntimeRecords) {
    // A wrong count ends the test here, before the fixed indexes below, up to 83, are looked up
    // and dereferenced.
    ASSERT_EQ(list.GetCount(), 84);
    for (int i = 0; i < kTransEffectCount; ++i) {
        CTransBase* e = At(i);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->GetRuntimeClass()->m_lpszClassName, g_transCatalogue[i].className) << i;
        // Comparing the pointers asks for CTransBase as the immediate base in the record; IsKindOf
        // would also accept a longer chain.
        EXPECT_EQ(e->GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CTransBase)) << i;
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CTransBase)));
        EXPECT_EQ(e->name, g_transCatalogue[i].displayName);
        EXPECT_EQ(e->owner, owner());
    }
    EXPECT_STREQ(RUNTIME_CLASS(CTransBase)->m_lpszClassName, "CTransBase");
    EXPECT_EQ(RUNTIME_CLASS(CTransBase)->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(At(0)->name, "Rotate");
    EXPECT_EQ(g_transCatalogue[0].group, TRANS_GROUP_3D);
    EXPECT_EQ(At(83)->name, "Checkerboard Triangle");
    EXPECT_TRUE(At(56)->IsKindOf(RUNTIME_CLASS(C_T_ZoomIn)));
    // Guards against a record shared between two effect classes, which the positive check before
    // it would not notice.
    EXPECT_FALSE(At(56)->IsKindOf(RUNTIME_CLASS(C_T_ZoomOver)));
    // Display names repeat; the index tells them apart.
    for (auto pair : {std::pair{0, 74}, {10, 45}, {20, 48}, {21, 47}, {22, 54}, {22, 61}, {31, 52}})
        EXPECT_EQ(At(pair.first)->name, At(pair.second)->name);
}

// Index 72, for example, has to start with direction 0, 20 horizontal and 17 vertical lines,
// invert 0 and percent 20. The percentages are whole numbers, which a double holds exactly, so
// they can be compared for equality.
TEST_F(EffectList, EntriesStartWithTheirCatalogueValues) {
    struct Case {
        int index;
        LONG direction, horz, vert, invert;
        double percent;
    } cases[] = {
        {72, 0, 20, 17, 0, 20},
        {43, 12044, 0, 0, 0, 25},
        {8, 12044, 0, 0, 0, 70},
        {62, 0, 0, 0, 1, 70},
        {20, 12044, 0, 0, 1, 40},
        {11, 12043, 20, 7, 0, 40},
        {80, 0, 10, 0, 0, 50},
        {67, 12044, 5, 7, 0, 70},
        // Fields the catalogue leaves open start at 0.
        {18, 0, 0, 0, 0, 50},
        {41, 12044, 0, 0, 0, 70},
    };
    for (const Case& c : cases) {
        CTransBase* e = At(c.index);
        EXPECT_EQ(e->direction, c.direction) << c.index;
        EXPECT_EQ(e->horzlines, c.horz) << c.index;
        EXPECT_EQ(e->vertlines, c.vert) << c.index;
        EXPECT_EQ(e->invert, c.invert) << c.index;
        EXPECT_EQ(e->bgcolor, 0u) << c.index;
        EXPECT_EQ(e->percent, c.percent) << c.index;
    }
    const char* variants[] = {"BlindShowI", "BlindShowII", "LineCross", "BoxLineI",
                              "BoxLineII",  "BoxLineIII",  "CrossFlex", "Alternation"};
    // Entries 23 to 30 stand in the same order as the names, so entry 25 is checked against
    // variants[2], "LineCross". The cast holds only while these eight entries derive from
    // C_T_BlindShowBase.
    for (int i = 23; i <= 30; ++i) EXPECT_EQ(static_cast<C_T_BlindShowBase*>(At(i))->variant, variants[i - 23]);
    EXPECT_EQ(static_cast<C_T_nonameBase*>(At(72))->mode, 12041);
    EXPECT_EQ(static_cast<C_T_nonameBase*>(At(73))->mode, 12042);
    // The order is filled while rendering, so a newly built object has none.
    EXPECT_EQ(static_cast<C_T_RandomPixels*>(At(71))->cellOrder.size(), 0u);
}

TEST_F(EffectList, IsBuiltOnceAndKeepsChangedValues) {
    At(5)->horzlines = 99;
    CTransBase* first = At(0);
    // The list is already filled, so this call has to succeed without building. A rebuild would
    // lose the 99 and replace the owner by the null passed here.
    EXPECT_TRUE(BuildTransEffectList(list, nullptr));
    EXPECT_EQ(list.GetCount(), 84);
    EXPECT_EQ(At(0), first);
    EXPECT_EQ(At(5)->horzlines, 99);
    EXPECT_EQ(At(5)->owner, owner());
}

TEST_F(EffectList, DirectionPicksTheFamilyMember) {
    const int W = 32, H = 20;
    BITMAPINFOHEADER bih = Header(W, H);
    Bytes from = Coded(W, H, kFrom), to = Coded(W, H, kTo);
    // The order of the rows matters. Effect 22 serves as the twin of 61 with its catalogue
    // direction, and the third row then changes that direction to 12049 to match effect 54.
    struct Case {
        int index, code, twin;
    } cases[] = {{61, 12048, 22}, {50, 12050, 51}, {22, 12049, 54}, {31, 12055, 52}};
    for (const Case& c : cases) {
        At(c.index)->direction = c.code;
        for (double p : {0.2, 0.6}) {
            // Equal fill in both buffers makes pixels that neither effect writes compare equal,
            // while a pixel written by just one of them shows up as a difference.
            Bytes a(from.size(), kFill), b(from.size(), kFill);
            At(c.index)->Render(&bih, from.data(), to.data(), a.data(), p);
            At(c.twin)->Render(&bih, from.data(), to.data(), b.data(), p);
            EXPECT_EQ(FirstDifference(a, b, W, H), "") << c.index << " as " << c.twin;
        }
    }
}

TEST(TransBase, BaseRenderWritesNothingAndEffectsRender) {
    BITMAPINFOHEADER bih = Header(4, 3);
    Bytes from = Coded(4, 3, kFrom), to = Coded(4, 3, kTo), dest(from.size(), kFill);
    CTransBase base;
    EXPECT_EQ(base.Render(&bih, from.data(), to.data(), dest.data(), 0.5), 1);
    // The base class reports 1 as the effects do, but leaves the destination bytes as they were.
    EXPECT_EQ(dest, Bytes(from.size(), kFill));
    std::unique_ptr<CTransBase> blinds(CreateTransEffect(0));
    EXPECT_EQ(blinds->Render(&bih, from.data(), to.data(), dest.data(), 1.0), 1);
    EXPECT_EQ(dest, to);
    std::unique_ptr<CTransBase> fade(CreateTransEffect(18));
    EXPECT_EQ(fade->Render(&bih, from.data(), to.data(), dest.data(), 1.0), 1);
    EXPECT_EQ(dest, to);
    // The valid indexes end at 83; one past the end and a negative index both give null instead of
    // an object.
    EXPECT_EQ(CreateTransEffect(84), nullptr);
    EXPECT_EQ(CreateTransEffect(-1), nullptr);
}

TEST(TransBase, ShowPropertiesGoesThroughTheInstalledOpener) {
    CTransBase e;
    EXPECT_EQ(e.ShowProperties(nullptr, nullptr, nullptr), nullptr);
    // The opener is passed as a lambda without captures, so the effect it receives has to be
    // handed out through a static variable.
    static CTransBase* seen;
    SetTransPanelOpener([](CTransBase* effect, HWND, HWND, IUnknown*) -> HWND {
        seen = effect;
        return reinterpret_cast<HWND>(0x42);
    });
    EXPECT_EQ(e.ShowProperties(nullptr, nullptr, nullptr), reinterpret_cast<HWND>(0x42));
    EXPECT_EQ(seen, &e);
    // The opener outlives this test unless it is removed, and the first expectation above relies
    // on none being installed.
    SetTransPanelOpener(nullptr);
}

TEST(TransParameter, ReadsKeyValueLines) {
    // In the first row the bare "invert" has an empty value, which reads as 0, so the 4 becomes 0.
    // "=direction=12044" works because the leading separator is skipped and "direction" becomes
    // the key. "a=b=c" gives the unknown key "a" and changes nothing. When a key repeats, the
    // later line wins.
    struct Case {
        const char* text;
        LONG horz, vert, direction, bgcolor, invert;
    } cases[] = {
        // The worked example: CRLF, blanks around key and value, an unknown
        // key, an empty line and a bare key without "=".
        {"horzlines=7\r\n Direction = 12046\nfoo=1\n\ninvert", 7, 1, 12046, 2, 0},
        {"horzlines=5x", 5, 1, 3, 2, 4},
        {"horzlines=x", 0, 1, 3, 2, 4},
        {"a=b=c", 1, 1, 3, 2, 4},
        {"=direction=12044", 1, 1, 12044, 2, 4},
        {"", 1, 1, 3, 2, 4},
        {"\r\n\r\n\n", 1, 1, 3, 2, 4},
        {"index=5\nbgcolor=16777215\nvertlines=-3", 1, -3, 3, 16777215, 4},
        {"direction=1\ndirection=2", 1, 1, 2, 2, 4},
        {"INVERT=\t 1", 1, 1, 3, 2, 1},
        // Values beyond the 32-bit range saturate.
        {"horzlines=99999999999\nvertlines=-99999999999", 2147483647, INT32_MIN, 3, 2, 4},
    };
    for (const Case& c : cases) {
        CTransBase e;
        // Non-zero start values separate a field left alone from one that was read as 0:
        // "horzlines=x" has to turn 1 into 0, while an empty text keeps the 1.
        e.horzlines = 1;
        e.vertlines = 1;
        e.direction = 3;
        e.bgcolor = 2;
        e.invert = 4;
        e.SetParameter(c.text);
        EXPECT_EQ(e.horzlines, c.horz) << c.text;
        EXPECT_EQ(e.vertlines, c.vert) << c.text;
        EXPECT_EQ(e.direction, c.direction) << c.text;
        EXPECT_EQ(e.bgcolor, static_cast<COLORREF>(c.bgcolor)) << c.text;
        EXPECT_EQ(e.invert, c.invert) << c.text;
    }
}

TEST(TransParameter, WritesFiveLinesAfterTheCallersText) {
    CTransBase e;
    e.horzlines = 5;
    e.vertlines = 5;
    e.direction = 12044;
    CString text("index=83\n");
    e.GetParameter(text);
    EXPECT_EQ(text, "index=83\nhorzlines=5\nvertlines=5\ndirection=12044\nbgcolor=0\ninvert=0\n");
    // Read back, nothing changes.
    CTransBase f;
    // The text still begins with the caller's "index=83" line, which SetParameter passes over as
    // an unknown key.
    f.SetParameter(text);
    EXPECT_EQ(f.horzlines, 5);
    EXPECT_EQ(f.direction, 12044);
    // 0xFFFFFF is 16777215 in decimal, the form in which the colour is written.
    e.bgcolor = 0xFFFFFF;
    CString white;
    e.GetParameter(white);
    EXPECT_NE(white.Find("bgcolor=16777215\n"), -1);
}

namespace {

// Copies the samples in the machine's own byte order, two bytes for each.
std::vector<BYTE> Samples16(std::initializer_list<int16_t> v) {
    std::vector<BYTE> b(v.size() * 2);
    std::memcpy(b.data(), std::data(v), b.size());
    return b;
}

// The index counts samples, not bytes, and is not checked: sample 1 starts at byte 2.
int16_t Sample(const std::vector<BYTE>& b, int i) {
    int16_t s;
    std::memcpy(&s, b.data() + i * 2, 2);
    return s;
}

}  // namespace

TEST(TransMixAudio, SixteenBitGains) {
    WAVEFORMATEX fmt{};
    fmt.wBitsPerSample = 16;
    fmt.nChannels = 2;
    // The two channels are weighted in opposite ways. At p = 0.5 the first takes 10000 from the
    // incoming and 4090.9 from the outgoing sound, cut to 14090; the second takes 8181.8 and 5000,
    // cut to 13181. Fractions are dropped toward zero, so half of -18001 is -9000.
    struct Case {
        double a, b, duration;  // p = a / (a + duration - b)
        int16_t from, to;
        int first, second;
    } cases[] = {
        {1, 0, 1, 9000, 18000, static_cast<int>(18000 * 5.0 / 9 + 9000 * 5.0 / 11),
         static_cast<int>(18000 * 5.0 / 11 + 9000 * 5.0 / 9)},           // p = 0.5
        {0, 0, 1, 9001, 18000, 4500, 4500},                              // p = 0: half the outgoing sound
        {1, 1, 1, 9000, -18001, -9000, -9000},                           // p = 1: half the incoming sound
        {2, 0, 0, 9000, -18001, -9000, -9000},                           // p = 1 (beyond, limited)
        {1, 0, 5, 0, 30000, 30000, static_cast<int>(30000 * 5.0 / 15)},  // p = 1/6: full first gain
        {1, 0, 1, 32767, 32767, 32767, 32767},                           // limited to the sample range
        {0, 1, 1, 100, 200, 100, 100},                                   // 0 / 0: not a number, taken as 1
    };
    for (const Case& c : cases) {
        // Two samples of two bytes are one stereo frame, which is why the length passed below is
        // 4. The 7s would show through if a sample were not written.
        auto from = Samples16({c.from, c.from}), to = Samples16({c.to, c.to}), dest = Samples16({7, 7});
        EXPECT_EQ(TransMixAudio(&fmt, 4, from.data(), to.data(), dest.data(), c.a, c.b, c.duration), 0);
        EXPECT_EQ(Sample(dest, 0), c.first) << c.a << "/" << c.duration;
        EXPECT_EQ(Sample(dest, 1), c.second) << c.a << "/" << c.duration;
    }
}

TEST(TransMixAudio, EightBitAndOtherSizes) {
    WAVEFORMATEX fmt{};
    fmt.wBitsPerSample = 8;
    std::vector<BYTE> from = {100, 0, 255}, to = {200, 255, 0}, dest(3, 9);
    // Each byte moves a quarter of the way to the incoming one: 100 + 25 = 125, 63.75 is cut to 63
    // and 191.25 to 191.
    TransMixAudio(&fmt, 3, from.data(), to.data(), dest.data(), 1, 0, 3);  // p = 0.25
    EXPECT_EQ(dest, (std::vector<BYTE>{125, 63, 191}));
    // Here the position may pass 1 and the result is limited instead: 100 + 150 = 250, while 382.5
    // becomes 255 and -127.5 becomes 0.
    TransMixAudio(&fmt, 3, from.data(), to.data(), dest.data(), 3, 0, -1);  // p = 1.5
    EXPECT_EQ(dest, (std::vector<BYTE>{250, 255, 0}));
    // A position that is not a number (0 / 0) is the end, as for 16 bits.
    TransMixAudio(&fmt, 3, from.data(), to.data(), dest.data(), 0, 1, 1);
    EXPECT_EQ(dest, to);
    fmt.wBitsPerSample = 24;
    dest.assign(3, 9);
    // A sample size that is not mixed still returns 0 and leaves the destination untouched.
    EXPECT_EQ(TransMixAudio(&fmt, 3, from.data(), to.data(), dest.data(), 1, 0, 1), 0);
    EXPECT_EQ(dest, std::vector<BYTE>(3, 9));
    CTransBase e;
    fmt.wBitsPerSample = 8;
    EXPECT_EQ(e.MixAudio(&fmt, 3, from.data(), to.data(), dest.data(), 1, 1, 1), 0);
    EXPECT_EQ(dest, to);
}

TEST(TransBase, CopyPixelRectThroughTheClass) {
    const int W = 6, H = 4;
    BITMAPINFOHEADER bih = Header(W, H);
    Bytes src = Coded(W, H, kTo), dest(src.size(), kFill);
    CTransBase e;
    // The size comes from the destination rectangle, since the source's right and bottom are 0 and
    // the copy still takes place. The bottom of 9 is cut to the picture's four rows.
    e.CopyPixelRect(&bih, dest.data(), src.data(), RECT{1, 1, 3, 9}, RECT{4, 0, 0, 0});
    // Rows 1 ... 3 (cut at the bottom), columns 1 and 2 from columns 4 and 5.
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            Origin o = OriginAt(dest, W, H, c, r);
            if (r >= 1 && c >= 1 && c <= 2) EXPECT_EQ(o, (Origin{kTo, c + 3, r - 1})) << c << "," << r;
            else EXPECT_EQ(o.pic, 0) << c << "," << r;
        }
}

TEST(TransBase, EachRandomOrderEffectKeepsItsOwnOrder) {
    const int W = 64, H = 48;
    BITMAPINFOHEADER bih = Header(W, H);
    Bytes from = Coded(W, H, kFrom), to = Coded(W, H, kTo);
    for (int index : {71, 76}) {
        SCOPED_TRACE(index);
        std::unique_ptr<CTransBase> first(CreateTransEffect(index)), second(CreateTransEffect(index));
        CTransFixedRandom seedA(11), seedB(12345);
        // The sources are local objects, so the earlier pointer has to be back in place before
        // they go out of scope.
        CTransRandom* previous = SetTransRandom(&seedA);
        Bytes a1(from.size(), kFill), b(from.size(), kFill), a2(from.size(), kFill);
        first->Render(&bih, from.data(), to.data(), a1.data(), 0.5);
        SetTransRandom(&seedB);
        second->Render(&bih, from.data(), to.data(), b.data(), 0.5);
        // The first object renders again at the same progress while the other source is installed.
        // A new shuffle, or an order shared with the second object, would change the picture.
        first->Render(&bih, from.data(), to.data(), a2.data(), 0.5);
        SetTransRandom(previous);
        EXPECT_EQ(a1, a2) << "the second object's order must not replace the first's";
        EXPECT_NE(a1, b);
    }
}
