// The control as its host drives it: made by class id, frames through Transition
// and RenderTimed against the effect library's own renders for every effect, the
// audio mix, the parameter text, persistence, the icon, callbacks and references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "mfc/afxdisp.h"
#include "support/test_host.h"
#include "transitions/trans_audio.h"
#include "transitions/trans_base.h"
#include "transitions/trans_catalogue.h"
#include "transitions/trans_random.h"
#include "win32/text.h"

namespace {

using namespace transctl_test;

constexpr LONG kWidth = 37;  // rows of 111 bytes: not a multiple of 4
constexpr LONG kHeight = 21;
// Prefilled into destination buffers, so that bytes an effect leaves alone are compared too and a
// buffer nobody wrote to can be recognised.
constexpr BYTE kFill = 0xA5;

// Gives each test a fresh control, reached through five interface pointers to the one object, and
// a fixed random source shared with the effect library. With both sides drawing from that source,
// a frame made by the control can be compared byte for byte with one made by LibraryFrame.
class Control : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(RegisterModules());
        control = CreateControl();
        ASSERT_TRUE(control);
        ASSERT_EQ(control->QueryInterface(IID_ITransVideoEffect, reinterpret_cast<void**>(&video)), S_OK);
        ASSERT_EQ(control->QueryInterface(IID_ITransAudioEffect, reinterpret_cast<void**>(&audio)), S_OK);
        ASSERT_EQ(control->QueryInterface(IID_ITransEffectControl, reinterpret_cast<void**>(&effects)), S_OK);
        ASSERT_EQ(control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
        // The random source is a member and dies with the fixture, so the one it replaces is kept
        // for TearDown to put back.
        previousRandom = SetTransRandom(&random);
    }
    void TearDown() override {
        SetTransRandom(previousRandom);
        // Members are destroyed only after TearDown has returned, so the interface pointers are
        // let go here, before CoUninitialize ends COM on this thread.
        persist.Release();
        effects.Release();
        audio.Release();
        video.Release();
        control.Release();
        CoUninitialize();
    }

    // The library's own frame of effect `index` at `progress`, from a fresh effect.
    std::vector<BYTE> LibraryFrame(int index, double progress, LONG* result) {
        std::unique_ptr<CTransBase> effect(CreateTransEffect(index));
        std::vector<BYTE> dest(from.size(), kFill);
        // The tests seed again before the control's own render. Both renders then start at the
        // same point of the random sequence; without this, an effect that draws random numbers
        // could give two different frames.
        random.Seed();
        *result = effect->Render(&header, from.data(), to.data(), dest.data(), progress);
        return dest;
    }

    // A failed ASSERT inside a helper leaves only the helper; the calling test goes on.
    void SelectEffect(LONG index) { ASSERT_EQ(Put(control, dispidSelect, I4(index)), S_OK); }

    com::ComPtr<IDispatch> control;
    com::ComPtr<ITransVideoEffect> video;
    com::ComPtr<ITransAudioEffect> audio;
    com::ComPtr<ITransEffectControl> effects;
    com::ComPtr<IPersistStreamInit> persist;
    CTransFixedRandom random{12345};
    // Outlives the control, which may hold it to the end.
    TestTimeHost host;
    CTransRandom* previousRandom = nullptr;
    BITMAPINFOHEADER header = Header(kWidth, kHeight);
    std::vector<BYTE> from = Noise(kWidth, kHeight, 1);
    std::vector<BYTE> to = Noise(kWidth, kHeight, 2);
};

TEST_F(Control, EveryEffectRendersThroughBothInterfacesAsTheLibraryDoes) {
    // The expected progress is curSec / duration held between 0.001 and 1: 5 / 10 gives 0.5, -2 /
    // 10 is raised to 0.001, 12 / 10 is cut to 1, and 1 / 0 counts as past the end, so 1.
    struct Timed {
        double duration, curSec, progress;
    } timed[] = {
        {10.0, 5.0, 0.5},  {10.0, 0.0, 0.001}, {10.0, -2.0, 0.001}, {10.0, 10.0, 1.0},
        {10.0, 12.0, 1.0}, {0.0, 1.0, 1.0},    {0.0, 0.0, 0.001},  // 0 / 0 is no number: the start
    };
    // Here the expected progress is a / (duration - (b - a)), with the same limits: 2 to 5 of 10
    // gives 2 / (10 - 3) = 2/7, 4 to 10 gives 4 / 4 = 1, and an empty span at 3 gives 3 / 10.
    struct Span {
        double a, b, duration, progress;
    } spans[] = {
        {0.0, 2.0, 10.0, 0.001},     {3.0, 3.0, 10.0, 0.3},  {4.0, 10.0, 10.0, 1.0},
        {2.0, 5.0, 10.0, 2.0 / 7.0}, {0.0, 0.0, 0.0, 0.001},  // a = 0 over a zero denominator
    };
    for (int index = 0; index < kTransEffectCount; ++index) {
        SelectEffect(index);
        for (const Timed& t : timed) {
            // Transition is given only the current second, so the duration has to be in the
            // control before each call. The spans below change it again, which is why it is put
            // for every case.
            ASSERT_EQ(Put(control, dispidDuration, R8(t.duration)), S_OK);
            LONG expected = 0;
            std::vector<BYTE> want = LibraryFrame(index, t.progress, &expected);
            std::vector<BYTE> got(from.size(), kFill);
            random.Seed();
            LONG drawn = Transition(control, &header, from.data(), to.data(), got.data(), t.curSec);
            ASSERT_EQ(drawn, expected) << index << " at " << t.curSec << "/" << t.duration;
            ASSERT_EQ(got, want) << index << " at " << t.curSec << "/" << t.duration;
        }
        for (const Span& s : spans) {
            LONG expected = 0;
            std::vector<BYTE> want = LibraryFrame(index, s.progress, &expected);
            std::vector<BYTE> got(from.size(), kFill);
            random.Seed();
            HRESULT hr = video->RenderTimed(&header, from.data(), to.data(), got.data(), s.a, s.b, s.duration);
            // The two interfaces report the same outcome differently: Transition returns the
            // library's number itself, RenderTimed turns nonzero into S_OK and zero into S_FALSE.
            ASSERT_EQ(hr, expected ? S_OK : S_FALSE) << index;
            // Rounding of the timed form may differ from the exact quotient in the last bit.
            std::vector<BYTE> want2 = LibraryFrame(
                index, (s.a / (s.duration - (s.b - s.a))) * s.duration / (s.duration == 0 ? 1 : s.duration), &expected);
            // want2 goes the way through seconds: 2/7 times 10, divided by 10 again, need not be
            // the same double as 2.0 / 7.0. A frame that matches either value is accepted.
            ASSERT_TRUE(got == want || got == want2) << index << " a=" << s.a << " b=" << s.b;
        }
        // RenderTimed leaves its duration for the next Transition.
        VARIANT duration = Get(control, dispidDuration);
        // The last span has the duration 0, so that is the value to be read back.
        EXPECT_EQ(duration.dblVal, 0.0);
    }
}

TEST_F(Control, AnIndexWithoutAnEffectDrawsNothingAndReadsEmpty) {
    // The put succeeds although no effect belongs to 200: the control keeps whatever index it is
    // given, and each call below has to cope with having no effect.
    SelectEffect(200);
    std::vector<BYTE> dest(from.size(), kFill);
    EXPECT_EQ(Transition(control, &header, from.data(), to.data(), dest.data(), 5.0), 0);
    EXPECT_EQ(dest, std::vector<BYTE>(from.size(), kFill));
    // S_FALSE is a success code, so a host that tests only with SUCCEEDED does not learn from it
    // that the buffer was left as it was.
    EXPECT_EQ(video->RenderTimed(&header, from.data(), to.data(), dest.data(), 1, 2, 10), S_FALSE);
    EXPECT_EQ(Get(control, dispidPercent).dblVal, 0.0);
    EXPECT_EQ(ParameterText(control), "index=200\n");
    VARIANT panel, noSkin;
    // A VT_UNKNOWN holding a null pointer is how the call says that there is no skin object.
    VariantInit(&noSkin);
    noSkin.vt = VT_UNKNOWN;
    noSkin.punkVal = nullptr;
    // The call itself succeeds; the missing panel shows only in the zero it returns.
    ASSERT_EQ(Call(control, dispidProperties, {I8(0), I8(0), noSkin}, &panel), S_OK);
    EXPECT_EQ(panel.llVal, 0);

    // 16-bit stereo: a block is 2 * 16 / 8 = 4 bytes and a second 44100 * 4 = 176400, so the 64
    // bytes below are 16 blocks.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    std::vector<BYTE> a(64, 10), b(64, 20), out(64, kFill);
    // Unlike RenderTimed, the mix answers S_OK even without an effect; only the untouched fill
    // shows that nothing was mixed.
    EXPECT_EQ(audio->MixTimed(&format, 64, a.data(), b.data(), out.data(), 1, 2, 10), S_OK);
    EXPECT_EQ(out, std::vector<BYTE>(64, kFill));
}

TEST_F(Control, BeforeItsFirstExchangeTheControlHasNoEffects) {
    com::ComPtr<IDispatch> fresh = CreateControl(false);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(ParameterText(fresh), "index=0\n");
    std::vector<BYTE> dest(from.size(), kFill);
    // Each put is accepted, yet there is no effect to draw with: Transition returns 0 and the
    // buffer, shared by the three rounds, still holds its fill at the end.
    for (LONG index : {0, 41, 83}) {
        ASSERT_EQ(Put(fresh, dispidSelect, I4(index)), S_OK);
        EXPECT_EQ(Transition(fresh, &header, from.data(), to.data(), dest.data(), 5.0), 0);
    }
    EXPECT_EQ(dest, std::vector<BYTE>(from.size(), kFill));
}

TEST_F(Control, MixTimedHandsItsArgumentsToTheEffectsMix) {
    struct Case {
        WORD bits;
        // The spans include an empty one at 0 and one that ends exactly at the duration, in both
        // sample sizes.
        double a, b, duration;
    } cases[] = {{16, 1.0, 2.0, 10.0}, {16, 0.0, 0.0, 10.0}, {8, 3.0, 4.0, 10.0}, {8, 5.0, 10.0, 10.0}};
    for (const Case& c : cases) {
        // The block size follows the sample size: 2 * 16 / 8 = 4 bytes, or 2 * 8 / 8 = 2. The byte
        // rate stays 0, and both mixes are given the same format.
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 0, static_cast<WORD>(2 * c.bits / 8), c.bits, 0};
        std::vector<BYTE> a = Noise(64, 1, 7), b = Noise(64, 1, 8), got(a.size(), kFill), want(a.size(), kFill);
        SelectEffect(18);
        ASSERT_EQ(
            audio->MixTimed(&format, static_cast<LONG>(a.size()), a.data(), b.data(), got.data(), c.a, c.b, c.duration),
            S_OK);
        // The reference mix takes the same arguments in the same order, so exchanged inputs or
        // times on the control's side would show as different bytes.
        TransMixAudio(&format, static_cast<int>(a.size()), a.data(), b.data(), want.data(), c.a, c.b, c.duration);
        EXPECT_EQ(got, want) << c.bits << " bits at " << c.a;
    }
    // The mix leaves the duration alone.
    EXPECT_EQ(Get(control, dispidDuration).dblVal, 10.0);
}

TEST_F(Control, PropertiesThatCannotBeSetAreRefusedWithTheControlError) {
    for (DISPID id : {dispidMaxTime, dispidPercent, dispidIcon}) {
        EXCEPINFO info{};
        EXPECT_EQ(Put(control, id, R8(1.0), &info), DISP_E_EXCEPTION) << id;
        EXPECT_EQ(info.scode, CTL_E_SETNOTSUPPORTED) << id;
        // Invoke leaves the strings of an EXCEPINFO to its caller to free. SysFreeString accepts a
        // null pointer, so it does not matter which of them were filled in.
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
    }
    // The frame count behaves differently from the three above: a put is accepted without an error
    // but has no effect, and the property still reads 0.
    EXPECT_EQ(Put(control, dispidFrameCount, I4(25)), S_OK);
    EXPECT_EQ(Get(control, dispidFrameCount).lVal, 0);
}

TEST_F(Control, EveryEffectsParametersRoundTripAsTheLibraryWritesThem) {
    for (int index = 0; index < kTransEffectCount; ++index) {
        SelectEffect(index);
        // A fresh effect holds its default values, and the control has not been given others for
        // this index yet, so the library's lines must follow the index line unchanged.
        std::unique_ptr<CTransBase> reference(CreateTransEffect(index));
        CString lines;
        reference->GetParameter(lines);
        EXPECT_EQ(ParameterText(control), "index=" + std::to_string(index) + "\n" + static_cast<LPCSTR>(lines));

        // All five settings are sent to every effect and must come back as the identical text, in
        // this order and with these line ends.
        std::string text = "index=" + std::to_string(index) +
                           "\nhorzlines=7\nvertlines=9\ndirection=12046\nbgcolor=16777215\ninvert=1\n";
        VARIANT v = Text(text.c_str());
        ASSERT_EQ(Put(control, dispidParameter, v), S_OK);
        VariantClear(&v);
        EXPECT_EQ(ParameterText(control), text) << index;
    }
}

TEST_F(Control, TheIndexLineIsFoundAmongTheLines) {
    // The key is matched without regard to case or blanks and may follow other lines:
    // "horzlines=4" before "Index=5" still goes to effect 5. "abc" reads as 0, and of two index
    // lines the first counts, so 3 wins over 4.
    struct Case {
        const char* text;
        LONG select;
        const char* horz;  // the horzlines line expected after it, or nullptr when none applies
    } cases[] = {
        {"  INDEX = 8 \nhorzlines=3\n", 8, "horzlines=3"},
        {"horzlines=4\r\n\r\n\r\nIndex=5\r\nvertlines=6", 5, "horzlines=4"},
        {"index=200\nhorzlines=9\n", 200, nullptr},
        {"index=abc\nhorzlines=11\n", 0, "horzlines=11"},
        {"index=-7\n", -7, nullptr},
        {"index=3\nindex=4\nhorzlines=12\n", 3, "horzlines=12"},
    };
    for (const Case& c : cases) {
        // No case names index 1, so the index read back afterwards must have come from the text.
        SelectEffect(1);
        VARIANT v = Text(c.text);
        ASSERT_EQ(Put(control, dispidParameter, v), S_OK);
        VariantClear(&v);
        EXPECT_EQ(Get(control, dispidSelect).lVal, c.select) << c.text;
        std::string text = ParameterText(control);
        // The line end is part of the search: without it "horzlines=3" would also be found in
        // "horzlines=33". Where no effect belongs to the index, the text is the index line alone.
        if (c.horz) EXPECT_NE(text.find(std::string(c.horz) + "\n"), std::string::npos) << c.text << " -> " << text;
        else EXPECT_EQ(text, "index=" + std::to_string(c.select) + "\n") << c.text;
    }
    // A text without an index line changes nothing, not even the current effect.
    SelectEffect(2);
    std::string before = ParameterText(control);
    VARIANT v = Text("horzlines=33\ndirection=12046\n");
    // Ignoring the text is no error for the caller: the put still returns S_OK.
    ASSERT_EQ(Put(control, dispidParameter, v), S_OK);
    VariantClear(&v);
    EXPECT_EQ(ParameterText(control), before);
    // The wide form is the same text.
    ASSERT_EQ(effects->SetParameter(u"index=6\nhorzlines=5\n"), S_OK);
    EXPECT_EQ(Get(control, dispidSelect).lVal, 6);
    // A null text is accepted with S_OK as well, not refused.
    EXPECT_EQ(effects->SetParameter(nullptr), S_OK);
    BSTR wide = nullptr;
    ASSERT_EQ(effects->GetParameter(&wide), S_OK);
    EXPECT_EQ(win32::WideToUtf8(wide), ParameterText(control));
    SysFreeString(wide);
}

TEST_F(Control, OnlyTheSelectionIsPersistedAndChangesMarkTheControlModified) {
    // IsDirty answers S_OK for a modified control and S_FALSE for an unmodified one, so neither
    // value is an error.
    ASSERT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(Put(control, dispidStartPos, R8(80.0)), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(Put(control, dispidDuration, R8(10.0)), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    VARIANT v = Text("index=5\nhorzlines=17\n");
    ASSERT_EQ(Put(control, dispidParameter, v), S_OK);
    VariantClear(&v);
    // The values 3 and 1 differ from the 10 and 80 expected of the loaded control, so a duration
    // or start position carried by the stream would be noticed.
    ASSERT_EQ(Put(control, dispidDuration, R8(3.0)), S_OK);
    ASSERT_EQ(Put(control, dispidStartPos, R8(1.0)), S_OK);

    com::ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // TRUE asks the control to clear its modified flag with the save.
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    com::ComPtr<IDispatch> other = CreateControl(false);
    com::ComPtr<IPersistStreamInit> otherPersist;
    other->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&otherPersist));
    // Saving leaves the stream position behind the written data; Load has to begin at the start.
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(otherPersist->Load(stream), S_OK);
    EXPECT_EQ(Get(other, dispidSelect).lVal, 5);
    EXPECT_EQ(Get(other, dispidDuration).dblVal, 10.0);
    EXPECT_EQ(Get(other, dispidStartPos).dblVal, 80.0);
    EXPECT_EQ(ParameterText(other).find("horzlines=17"), std::string::npos);

    // Resetting brings the selection back to 0.
    ASSERT_EQ(otherPersist->InitNew(), S_OK);
    EXPECT_EQ(Get(other, dispidSelect).lVal, 0);
}

TEST_F(Control, TheIconIsKeptUntilTheSelectionChanges) {
    SelectEffect(18);
    HBITMAP first = nullptr, again = nullptr;
    ASSERT_EQ(effects->GetIcon(&first), S_OK);
    ASSERT_NE(first, nullptr);
    // Making the icon leaves the control's duration at 100, so a host that needs its own duration
    // has to put it after the first icon request for a selection.
    EXPECT_EQ(Get(control, dispidDuration).dblVal, 100.0);
    // The property hands out the same handle as GetIcon, carried in a 64-bit integer.
    EXPECT_EQ(reinterpret_cast<HBITMAP>(Get(control, dispidIcon).llVal), first);
    ASSERT_EQ(Put(control, dispidDuration, R8(10.0)), S_OK);
    ASSERT_EQ(effects->GetIcon(&again), S_OK);
    EXPECT_EQ(again, first);
    EXPECT_EQ(Get(control, dispidDuration).dblVal, 10.0);  // a cached icon does not touch it
    // The same index through the parameter text keeps the icon too.
    ASSERT_EQ(effects->SetParameter(u"index=18\n"), S_OK);
    ASSERT_EQ(effects->GetIcon(&again), S_OK);
    EXPECT_EQ(again, first);

    BITMAP bm{};
    ASSERT_TRUE(::GetObject(first, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 40);
    EXPECT_EQ(bm.bmHeight, 32);

    // The icon is the effect at its preview position over the module's two pictures.
    HMODULE module = ::GetModuleHandle("KvEditTrans.ocx");
    // GetModuleHandle adds no reference to the loaded module, so there is nothing to free
    // afterwards.
    ASSERT_NE(module, nullptr);
    HBITMAP picture1 = ::LoadBitmap(module, MAKEINTRESOURCE(244));
    HBITMAP picture2 = ::LoadBitmap(module, MAKEINTRESOURCE(245));
    BITMAPINFO info{};
    info.bmiHeader = Header(40, 32);
    // A row of 40 pixels takes 120 bytes, a multiple of 4, so GetDIBits adds no padding and 40 *
    // 32 * 3 bytes fit exactly. want starts at zero: pixels the effect leaves alone must be black
    // in the icon.
    std::vector<BYTE> a(40 * 32 * 3), b(a.size()), icon(a.size()), want(a.size(), 0);
    ASSERT_EQ(::GetDIBits(nullptr, picture1, 0, 32, a.data(), &info, DIB_RGB_COLORS), 32);
    ASSERT_EQ(::GetDIBits(nullptr, picture2, 0, 32, b.data(), &info, DIB_RGB_COLORS), 32);
    ASSERT_EQ(::GetDIBits(nullptr, first, 0, 32, icon.data(), &info, DIB_RGB_COLORS), 32);
    // With two equal pictures the comparison below could pass for a wrong preview position.
    EXPECT_NE(a, b);
    std::unique_ptr<CTransBase> effect(CreateTransEffect(18));
    effect->Render(&info.bmiHeader, a.data(), b.data(), want.data(), effect->percent / 100.0);
    EXPECT_EQ(icon, want);
    ::DeleteObject(picture1);
    ::DeleteObject(picture2);

    SelectEffect(19);
    ASSERT_EQ(effects->GetIcon(&again), S_OK);
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, first);
}

// The callback gets an item number and a value but no context pointer, so it records into a
// global, which the test empties first.
std::vector<std::pair<LONG, double>> g_calls;
void RecordTime(LONG item, double value) { g_calls.emplace_back(item, value); }

TEST_F(Control, TimeCallbacksComeOnlyForChangedTimes) {
    g_calls.clear();
    VARIANT ok;
    ASSERT_EQ(
        Call(control, dispidFeedBack, {I8(reinterpret_cast<LONGLONG>(&RecordTime)), I4(42), R8(2.5), R8(9.0)}, &ok),
        S_OK);
    EXPECT_EQ(ok.vt, VT_BOOL);
    EXPECT_EQ(ok.boolVal, VARIANT_TRUE);
    // Handing over the starting times with the callback is not reported as a change, nor does it
    // mark the control modified.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Get(control, dispidTransTime).dblVal, 2.5);
    EXPECT_EQ(Get(control, dispidMaxTime).dblVal, 9.0);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    // Putting the value already held stays silent; only the step from 2.5 to 4 calls back, with
    // the item number 42 given at registration.
    ASSERT_EQ(Put(control, dispidTransTime, R8(2.5)), S_OK);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(Put(control, dispidTransTime, R8(4.0)), S_OK);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], std::make_pair(LONG(42), 4.0));
}

TEST_F(Control, TheTimeHostAndSkinObjectAreHeldWithOneReference) {
    ASSERT_EQ(effects->SetTimeHost(&host), S_OK);
    // The host counts one reference of its own, so 2 means that the control holds exactly one.
    // Setting the same host again must neither add a second nor lose the first.
    EXPECT_EQ(host.refs, 2u);
    ASSERT_EQ(effects->SetTimeHost(&host), S_OK);
    EXPECT_EQ(host.refs, 2u);
    ASSERT_EQ(effects->SetTimeHost(nullptr), S_OK);
    EXPECT_EQ(host.refs, 1u);
    ASSERT_EQ(effects->SetTimeHost(&host), S_OK);
    EXPECT_EQ(host.queries, 0);  // the host is asked for no interface

    com::ComPtr<ISkinHost> skin = CreateSkinHost();
    ASSERT_TRUE(skin);
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN;
    // The VARIANT only borrows the pointer: no reference is added, and so it is never cleared
    // here.
    object.punkVal = skin;
    ASSERT_EQ(Put(control, dispidSkinObj, object), S_OK);
    VARIANT held = Get(control, dispidSkinObj);
    ASSERT_EQ(held.vt, VT_UNKNOWN);
    com::ComPtr<IUnknown> identity;
    // COM objects are compared by the pointer that QueryInterface gives for IUnknown; pointers to
    // other interfaces of one object may differ.
    skin->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(held.punkVal, identity.Get());
    VariantClear(&held);
    // An object without the skin object's interface leaves none held.
    object.punkVal = &host;
    // The put succeeds all the same, and the skin object held before is dropped rather than kept.
    ASSERT_EQ(Put(control, dispidSkinObj, object), S_OK);
    held = Get(control, dispidSkinObj);
    EXPECT_EQ(held.punkVal, nullptr);

    // Without a panel the notifications do nothing.
    EXPECT_EQ(effects->NotifyTimeChanged(0, 0), S_OK);
    EXPECT_EQ(effects->NotifyRangeChanged(1, 0, 0, 0, 0), S_OK);

    control.Release();
    video.Release();
    audio.Release();
    effects.Release();
    persist.Release();
    // With all five pointers released the control is gone and must have given back the reference
    // taken by the last SetTimeHost. TearDown then finds the pointers already empty.
    EXPECT_EQ(host.refs, 1u);
}

}  // namespace
