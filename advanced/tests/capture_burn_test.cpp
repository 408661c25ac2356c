// "Record and Burn" from the capture page: the texts the burner component receives
// and their order, the hand-over to the Burn page with a real burn onto a simulated
// disc, the early end, and a disc put into a drive setting output type and split size.
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "capture/capture_engine.h"
#include "capture_page.h"
#include "component_host.h"
#include "main_window_fixture.h"
#include "option_dialog.h"
#include "scsi/devices.h"
#include "scsi/sim_drive.h"
#include "testing/media_probe.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"
#include "user/test_hooks.h"

namespace {

using advanced_test::MainWindowTest;
using testing_support::PumpUntil;

// The burner as the main window made it, keeping every text it is sent.
class CommandLog final : public IPackComponent {
public:
    // Takes over the caller's reference to inner and gives it back in the destructor; texts is
    // only borrowed and has to outlive the last command. The count starts at 1, which is the
    // reference the creator holds.
    CommandLog(IPackComponent* inner, std::vector<std::string>* texts) : m_inner(inner), m_texts(texts) {}
    ~CommandLog() { m_inner->Release(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // Asking for either of these returns the wrapper, so the caller keeps talking to the log.
        // Other interfaces come straight from the wrapped component.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPackComponent)) {
            *ppv = static_cast<IPackComponent*>(this);
            AddRef();
            return S_OK;
        }
        return m_inner->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local, because m_refs no longer exists after the delete.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP Unused3() override { return m_inner->Unused3(); }
    STDMETHODIMP SetHost(IPackHost* host) override { return m_inner->SetHost(host); }
    STDMETHODIMP Close() override { return m_inner->Close(); }
    STDMETHODIMP Create(DWORD style, RECT* rect, HWND parent) override { return m_inner->Create(style, rect, parent); }
    STDMETHODIMP Destroy() override { return m_inner->Destroy(); }
    STDMETHODIMP Unused8() override { return m_inner->Unused8(); }
    STDMETHODIMP_(int) IsBusy(int unused) override { return m_inner->IsBusy(unused); }
    STDMETHODIMP Show(BOOL show) override { return m_inner->Show(show); }
    STDMETHODIMP Unused11() override { return m_inner->Unused11(); }
    STDMETHODIMP Unused12() override { return m_inner->Unused12(); }
    STDMETHODIMP LoadProject(IPackProfile* profile) override { return m_inner->LoadProject(profile); }
    STDMETHODIMP SaveProject(IPackProfile* profile) override { return m_inner->SaveProject(profile); }
    STDMETHODIMP Unused15() override { return m_inner->Unused15(); }
    // The text is logged before it is passed on, so a command the burner refuses is in the list
    // too, and the order is that of sending.
    STDMETHODIMP_(int) SendCommand(const char* target, const char* command) override {
        // The main window's own commands go with an empty target; the page's name the burner.
        if (std::string(target) == "Flarebox") m_texts->push_back(command);
        return m_inner->SendCommand(target, command);
    }
    STDMETHODIMP DropFiles(HDROP drop) override { return m_inner->DropFiles(drop); }
    STDMETHODIMP QueryDrop(POINT* point, DWORD* effect) override { return m_inner->QueryDrop(point, effect); }
    STDMETHODIMP Unused19() override { return m_inner->Unused19(); }
    STDMETHODIMP PreTranslateMessage(MSG* msg) override { return m_inner->PreTranslateMessage(msg); }

private:
    IPackComponent* m_inner;
    std::vector<std::string>* m_texts;
    std::atomic<ULONG> m_refs{1};
};

// The main window with two taps: NewComponent wraps the burner so that its texts land in sent, and
// OnAddMediaFile copies each file's info into listed before the normal handling.
class LoggingMain : public CMainDialog {
public:
    std::vector<std::string> sent;
    std::vector<MediaFileInfo> listed;
    BOOL OnAddMediaFile(LPCSTR path, MediaFileInfo* info) override {
        listed.push_back(*info);
        return CMainDialog::OnAddMediaFile(path, info);
    }

protected:
    // Other kinds, and a component that could not be made, are returned as they are. For the
    // burner the wrapper's first reference takes the place of the component's own.
    IPackComponent* NewComponent(int kind) override {
        IPackComponent* component = CMainDialog::NewComponent(kind);
        return component && kind == kBurnerComponent ? new CommandLog(component, &sent) : component;
    }
};

// Runs each test with real devices off, its own simulated drives and the test pattern as the
// stored video device. OpenLogging has to come before the helpers that send to the page, since it
// sets the page pointer they use.
class RecordAndBurn : public MainWindowTest {
protected:
    void SetUp() override {
        scsi::SetRealDevicesEnabled(FALSE);
        // Cleared here as well as in TearDown, so a drive left by another test cannot be found by
        // this one.
        scsi::RemoveSimulatedDrives();
        MainWindowTest::SetUp();
        for (const char* module : {"KVColorSpaceConverter.so", "KVVideoDownSampler.so", "kvmpeg2enc.so"})
            testing_support::RegisterModule(module);
        g_windowsVersion = 8;
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", "Lumetra Test Pattern Capture");
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        scsi::RemoveSimulatedDrives();
    }
    std::shared_ptr<scsi::SimulatedDrive> AddDrive(scsi::SimMedium medium, const char* image = "disc.img") {
        auto drive = std::make_shared<scsi::SimulatedDrive>(tmp.file(image), medium);
        scsi::InstallSimulatedDrive(drive);
        return drive;
    }
    // Keeps the window under its own type, which gives the tests access to sent. The graph must
    // already be built, so that a recording that fails to start later is not down to the set-up.
    void OpenLogging() {
        Open(main = new LoggingMain);
        page = static_cast<CRecordPage*>(window->FindPage(CMainDialog::kCapturePageKey));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(g_captureEngine.m_graphBuilt);
    }
    void SetTime(int hours, int minutes, int seconds) {
        ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_HOURS, std::to_string(hours).c_str());
        ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_MINUTES, std::to_string(minutes).c_str());
        ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_SECONDS, std::to_string(seconds).c_str());
    }
    // Goes through the message of the option dialog, so the page's own handler changes
    // g_outputType and its label instead of the test writing the global.
    void SetOutputType(int type) { ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, type); }
    // CheckDlgButton only sets the mark and notifies nobody; the click message after it is what
    // makes the page take the state into g_recordAndBurn.
    void TickRecordAndBurn() {
        ::CheckDlgButton(page->GetSafeHwnd(), CRecordPage::IDC_RECORD_AND_BURN, BST_CHECKED);
        ::SendMessage(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CRecordPage::IDC_RECORD_AND_BURN, BN_CLICKED), 0);
        ASSERT_EQ(g_recordAndBurn, 1);
    }
    void PagePress(int id) { ::SendMessage(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    std::string Folder() const { return g_outputFolder; }

    LoggingMain* main = nullptr;
    CRecordPage* page = nullptr;
};

// Bit 0 is A and bit 25 is Z. 0x6 has bits 1 and 2 set and gives the lower one, B; bit 26 lies
// past the alphabet and an empty mask has no bit, so both give 0.
TEST(DriveLetter, LowestSetBitOfTheUnitMask) {
    const struct {
        DWORD mask;
        char letter;
    } cases[] = {{0x1, 'A'}, {0x4, 'C'}, {0x6, 'B'}, {1u << 25, 'Z'}, {1u << 26, 0}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(DriveLetterFromUnitMask(c.mask), c.letter) << c.mask;
}

// Calls PrepareBurnJob directly for each row, without recording anything, and checks the two texts
// it sends: the options first, then the lock. The playtime is 3600 in each row because the time
// fields are set once, to one hour.
TEST_F(RecordAndBurn, ShowOptionCarriesTheRecordingsChoicesAndTheDiscIsLocked) {
    AddDrive(scsi::SimMedium::DvdR);
    struct Case {
        int type, isPal, quality, lpcm, split;
        const char* expected;  // before the output folder
        int splitAfter;
        const char* lock;
    };
    // Types 0 to 3 appear as vcd, svcd, dvd and longdvd, and ntsc is yes where isPal is 0. The bit
    // rate depends on type and quality together: quality 0 with dvd gives 8000000, quality 2 with
    // longdvd 1500000. Qualities 7 and 9 still get a rate, 2000000 for longdvd and 5000000 for
    // dvd.
    const Case cases[] = {
        {2, 0, 0, 0, 4196, "show option type=dvd;ntsc=yes;playtime=3600;videobitrate=8000000;maxfilesize=4196;", 4196,
         "disclock type=dvd;lock=on;"},
        {1, 1, 3, 0, 609, "show option type=svcd;ntsc=no;playtime=3600;videobitrate=2500000;maxfilesize=609;", 609,
         "disclock type=svcd;lock=on;"},
        {0, 0, 1, 1, 609, "show option type=vcd;ntsc=yes;playtime=3600;videobitrate=1150000;maxfilesize=609;", 609,
         "disclock type=vcd;lock=on;"},
        {3, 0, 2, 0, 3896, "show option type=longdvd;ntsc=yes;playtime=3600;videobitrate=1500000;maxfilesize=3896;",
         3896, "disclock type=longdvd;lock=on;"},
        {3, 0, 7, 0, 3896, "show option type=longdvd;ntsc=yes;playtime=3600;videobitrate=2000000;maxfilesize=3896;",
         3896, "disclock type=longdvd;lock=on;"},
        {2, 0, 9, 0, 3896, "show option type=dvd;ntsc=yes;playtime=3600;videobitrate=5000000;maxfilesize=3896;", 3896,
         "disclock type=dvd;lock=on;"},
        // LPCM sound: the burner is told the old size, the recording then splits smaller.
        {2, 1, 1, 1, 4196, "show option type=dvd;ntsc=no;playtime=3600;videobitrate=6500000;maxfilesize=4196;", 2872,
         "disclock type=dvd;lock=on;"},
    };
    OpenLogging();
    TickRecordAndBurn();
    SetTime(1, 0, 0);
    for (const Case& c : cases) {
        g_outputType = c.type;
        g_isPal = c.isPal;
        g_quality = c.quality;
        g_splitSizeMB = c.split;
        main->SetLpcmAudio(c.lpcm);
        // Emptied for each row, so that the texts at 0 and 1 belong to this row and the count of
        // two is exact.
        main->sent.clear();
        EXPECT_TRUE(page->PrepareBurnJob()) << c.expected;
        ASSERT_EQ(main->sent.size(), 2u) << c.expected;
        EXPECT_EQ(main->sent[0], std::string(c.expected) + "outfolder=" + Folder() + ";");
        EXPECT_EQ(main->sent[1], c.lock);
        // The two rows with LPCM differ: vcd keeps its 609, while the last dvd row falls from 4196
        // to 2872 after the text with 4196 has gone out.
        EXPECT_EQ(g_splitSizeMB, c.splitAfter) << c.expected;
    }
    char stored[kRegStringBufferSize] = {};
    // The burner's registry key must hold the output folder as its temporary folder by now. With a
    // null default a missing value fails the read instead of being filled in.
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY "\\Flarebox", "TempFolder", stored, nullptr));
    EXPECT_EQ(std::string(stored), Folder());
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

// The two refused starts fail at different points: a zero time stops the page before it sends
// anything, while the missing drive lets exactly one text out. No simulated drive is installed in
// this test for that reason.
TEST_F(RecordAndBurn, AStartTheBurnerCannotTakeIsDroppedWithTheControlsBack) {
    OpenLogging();
    TickRecordAndBurn();
    SetOutputType(2);
    // No set time: asked for one, the burner is not bothered.
    SetTime(0, 0, 0);
    PagePress(CRecordPage::IDC_START);
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Enter recording time.");
    EXPECT_TRUE(main->sent.empty());
    EXPECT_FALSE(g_captureEngine.m_capturing);
    EXPECT_TRUE(::IsWindowEnabled(Control(1000)));

    // No drive: the burner refuses "show option"; silently no start and no lock.
    SetTime(0, 0, 5);
    PagePress(CRecordPage::IDC_START);
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
    ASSERT_EQ(main->sent.size(), 1u);
    EXPECT_EQ(main->sent[0].rfind("show option type=dvd;", 0), 0u) << main->sent[0];
    EXPECT_FALSE(g_captureEngine.m_capturing);
    EXPECT_TRUE(::IsWindowEnabled(Control(1000)));
    // Leaves time for a start that was merely delayed; after a second and a half there must still
    // be no recording.
    testing_support::Pump(1500);
    EXPECT_FALSE(g_captureEngine.m_capturing);

    // Without "Record and Burn" the burner hears nothing.
    ::CheckDlgButton(page->GetSafeHwnd(), CRecordPage::IDC_RECORD_AND_BURN, BST_UNCHECKED);
    PagePress(CRecordPage::IDC_RECORD_AND_BURN);
    main->sent.clear();
    // The result is still true: having no burn to prepare does not count as a failure.
    EXPECT_TRUE(page->PrepareBurnJob());
    EXPECT_TRUE(main->sent.empty());
}

// A recording of four seconds runs to its end by itself, the window changes to page 2 and the
// burner writes the image, from which the film is read back. The file name has to reach the burner
// before "EndCapture ok=1".
TEST_F(RecordAndBurn, ARecordingIsHandedToTheBurnerAndEndsOnTheDisc) {
    auto drive = AddDrive(scsi::SimMedium::DvdR);
    OpenLogging();
    SetOutputType(2);
    g_dvdResolution = 2;
    TickRecordAndBurn();
    SetTime(0, 0, 4);
    PagePress(CRecordPage::IDC_START);
    ASSERT_TRUE(g_captureEngine.m_capturing);
    // Read while the recording runs; the "burning file" text must name exactly this path.
    const CString path = page->OutputPath();
    ASSERT_TRUE(PumpUntil([&] { return main->CurrentPage() == 2; }, 20000));
    UserSaveGrabForPeople(window->GetSafeHwnd(), "advanced_record_and_burn.bmp");

    // The split size is taken from the global as it stands, since this test does not set one. The
    // playtime of 4 comes from the time fields.
    const std::vector<std::string> expected = {
        "show option type=dvd;ntsc=yes;playtime=4;videobitrate=8000000;maxfilesize=" + std::to_string(g_splitSizeMB) +
            ";outfolder=" + Folder() + ";",
        "disclock type=dvd;lock=on;",
        "burning file=" + std::string(path),
        "EndCapture ok=1",
    };
    EXPECT_EQ(main->sent, expected);
    // The burner has the window until its burn ends.
    EXPECT_FALSE(::IsWindowEnabled(Control(1000)));
    std::vector<ShownMessageBox> boxes;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Each call takes the boxes out of the record, so they are gathered in the outer list;
            // what one poll dropped would not come back in the next.
            for (auto& box : UserTakeShownMessageBoxes()) boxes.push_back(box);
            return !boxes.empty();
        },
        120000));
    EXPECT_EQ(boxes[0].text, "The disc was burned successfully.");
    // The controls may come back a little after the box is shown, so this waits for them instead
    // of checking at once.
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(Control(1000)) != FALSE; }, 5000));

    const std::string vob = tmp.file("read.vob");
    // Takes the first title file out of the burned image, so the probe sees what is on the disc
    // and not the recorded file. The ";1" is the version number that belongs to ISO 9660 file
    // names.
    testing_support::CommandOutput("isoinfo -i '" + drive->ImagePath() + "' -x '/VIDEO_TS/VTS_01_1.VOB;1' > '" + vob +
                                   "'");
    auto facts = testing_support::Probe(vob);
    // On failure the message lists the files in the image, which tells a missing VOB from one that
    // cannot be read.
    ASSERT_FALSE(facts.empty()) << testing_support::CommandOutput("isoinfo -i '" + drive->ImagePath() + "' -f");
    EXPECT_EQ(facts["v.codec_name"], "mpeg2video");
    // About the recording's length: the set 4 s count from the record timer's first tick.
    EXPECT_GE(std::stod(facts["duration"]), 3.8);
    EXPECT_LE(std::stod(facts["duration"]), 7.0);
}

// Stopping a one-minute recording after about two seconds must give a different ending from a full
// one: ok=0, then the lock taken off, no "burning file" text, and the window still on page 0.
TEST_F(RecordAndBurn, AnEarlyStopEndsTheSessionAndFreesTheDisc) {
    AddDrive(scsi::SimMedium::DvdR);
    OpenLogging();
    SetOutputType(0);
    TickRecordAndBurn();
    SetTime(0, 1, 0);
    PagePress(CRecordPage::IDC_START);
    ASSERT_TRUE(g_captureEngine.m_capturing);
    testing_support::Pump(2200);
    // Queued before the press, because PagePress uses SendMessage: the question is asked and
    // answered before that call returns.
    UserQueueMessageBoxAnswer(IDYES);
    PagePress(CRecordPage::IDC_STOP);
    ASSERT_FALSE(g_captureEngine.m_capturing);
    const auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Do you want to stop?");
    // The options, the lock, the end and the unlock make four; a file handed over for burning
    // would make it five.
    ASSERT_EQ(main->sent.size(), 4u);
    EXPECT_EQ(main->sent[1], "disclock type=vcd;lock=on;");
    EXPECT_EQ(main->sent[2], "EndCapture ok=0");
    EXPECT_EQ(main->sent[3], "disclock type=vcd;lock=off;");
    EXPECT_EQ(main->CurrentPage(), 0);
    EXPECT_TRUE(::IsWindowEnabled(Control(1000)));
    // The completion was handled before the burner heard the end.
    EXPECT_EQ(::WaitForSingleObject(g_captureDoneEvent, 0), WAIT_OBJECT_0);
}

// Clicks posted to the windows of the class "ClickCounter", by window.
std::map<HWND, int> g_clicks;
// Press and release are counted separately, so one full click adds 2 to the entry of its window.
LRESULT CALLBACK CountClicks(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) ++g_clicks[hwnd];
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

// A "Message" window with the No button (7) beside another one; returns the No button.
HWND ShowMessageWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = CountClicks;
    wc.lpszClassName = "ClickCounter";
    ::RegisterClass(&wc);
    HWND message = ::CreateWindowEx(0, "ClickCounter", "Message", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                    nullptr, nullptr, nullptr);
    // Without the parent neither child could be made; the null makes the caller's assertion end
    // the test.
    if (!message) return nullptr;
    ::CreateWindowEx(0, "ClickCounter", "Other", WS_CHILD | WS_VISIBLE, 70, 10, 50, 20, message,
                     reinterpret_cast<HMENU>(6), nullptr, nullptr);
    // For a child window the menu argument is its control id: 7 is the value of IDNO, and the
    // neighbour's 6 is that of IDYES. A press on the wrong button therefore shows up under another
    // window in g_clicks.
    return ::CreateWindowEx(0, "ClickCounter", "No", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, message,
                            reinterpret_cast<HMENU>(7), nullptr, nullptr);
}

// The message window is up before the session ends, and EndBurnSessionEarly has to find it and
// press its No button. The clicks are posted, so they are counted only once the messages are
// pumped.
TEST_F(RecordAndBurn, TheBurnersMessageOfThisProcessIsAnsweredNo) {
    HWND no = ShowMessageWindow();
    ASSERT_TRUE(no);
    OpenLogging();
    g_clicks.clear();
    ::SetEvent(g_captureDoneEvent);
    // Nothing is recorded in this test that could signal the end of a capture. With the event set
    // by hand, a wait for it returns at once.
    page->EndBurnSessionEarly();
    testing_support::Pump(100);
    // Pressed and released on the No button, nothing else.
    EXPECT_EQ(g_clicks[no], 2);
    EXPECT_EQ(g_clicks.size(), 1u);
    ::DestroyWindow(::GetParent(no));
}

// Hands the codes straight to OnDiscArrived, with no drive installed, and compares the type, the
// split size and the text sent. Each row sets its own starting values, so the rows do not depend
// on one another.
TEST_F(RecordAndBurn, ADiscSetsTheOutputTypeAndSplitSize) {
    struct Case {
        int code, type, ntfs, isPal, split;
        int typeAfter, splitAfter;
        const char* sent;  // nullptr: nothing
    };
    // 100650, 100702 and 100900 give type 0 with splits of 609, 665 and 760, while 101200 also
    // gives type 0 but leaves the split at 3896. 304700 gives type 2, with 3896 when
    // g_outputOnNtfs is 0 and 4196 when it is 1. 99999 changes nothing and sends nothing.
    const Case cases[] = {
        {100650, 1, 0, 0, 3896, 0, 609, "outputset type=vcd;ntsc=1"},
        {100702, 2, 0, 0, 3896, 0, 665, "outputset type=vcd;ntsc=1"},
        {100900, 0, 0, 1, 3896, 0, 760, "outputset type=vcd;ntsc=0"},
        {101200, 0, 0, 0, 3896, 0, 3896, "outputset type=vcd;ntsc=1"},
        {304700, 0, 0, 1, 609, 2, 3896, "outputset type=dvd;ntsc=0"},
        {304700, 3, 1, 0, 609, 2, 4196, "outputset type=dvd;ntsc=1"},
        {208500, 4, 1, 0, 609, 2, 7568, "outputset type=dvd;ntsc=1"},
        {99999, 1, 0, 0, 609, 1, 609, nullptr},
    };
    OpenLogging();
    // Made up front, so that the first row already has a burner whose texts are logged.
    window->CreateBurner();
    for (const Case& c : cases) {
        SetOutputType(c.type);
        g_outputOnNtfs = c.ntfs;
        g_isPal = c.isPal;
        g_splitSizeMB = c.split;
        main->sent.clear();
        page->OnDiscArrived(c.code);
        EXPECT_EQ(g_outputType, c.typeAfter) << c.code;
        EXPECT_EQ(g_splitSizeMB, c.splitAfter) << c.code;
        // A null text stands for an empty list, so that row fails if anything at all is sent.
        EXPECT_EQ(main->sent, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{}) << c.code;
        char label[16] = {};
        ::GetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_OUTPUT_TYPE, label, sizeof label);
        // The label is compared only where the type changes; those rows end at type 0 or 2, hence
        // just two names.
        if (c.typeAfter != c.type) {
            EXPECT_STREQ(label, c.typeAfter == 0 ? "VCD" : "DVD") << c.code;
        }
    }
}

// Sends the device message to the main window and follows it all the way: the burner is asked
// about the drive, and its answer sets the output type. The same disc arrives with another page in
// front, with the page idle and with a start pending.
TEST_F(RecordAndBurn, ADiscPutInADriveReachesThePageOnlyWhileItIsShownAndIdle) {
    auto drive = AddDrive(scsi::SimMedium::CdR);
    // A disc of 650 MB: 512 sectors of 2048 bytes make one megabyte, so 650 * 512 = 332800
    // sectors. Its split size below is 609, as for code 100650 in the test above.
    drive->SetCapacity(650 * 512);
    OpenLogging();
    SetOutputType(2);
    g_splitSizeMB = 3896;
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 0x1;
    // Marks a change of the medium in the drive, not of the drive itself. Bit 0 of the unit mask
    // above is drive A.
    volume.dbcv_flags = DBTF_MEDIA;
    auto arrive = [&] {
        ::SendMessage(window->GetSafeHwnd(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    };

    // On the Edit page the capture page hears nothing.
    Click(1001);
    arrive();
    EXPECT_TRUE(main->sent.empty());
    EXPECT_EQ(g_outputType, 2);
    // The list is not cleared after this click, so the exact comparison below also shows that
    // returning to the page sends the burner nothing.
    Click(1000);

    arrive();
    const std::vector<std::string> expected = {"checkdrive drive=A", "outputset type=vcd;ntsc=1"};
    EXPECT_EQ(main->sent, expected);
    EXPECT_EQ(g_outputType, 0);
    EXPECT_EQ(g_splitSizeMB, 609);

    // A drive the burner does not have: its code is 0, nothing changes.
    main->sent.clear();
    volume.dbcv_unitmask = 0x2;
    SetOutputType(1);
    arrive();
    EXPECT_EQ(main->sent, std::vector<std::string>{"checkdrive drive=B"});
    EXPECT_EQ(g_outputType, 1);

    // While a record-and-burn start waits for the signal (S-Video without one) a disc
    // changes nothing, and Stop only frees the disc again.
    volume.dbcv_unitmask = 0x1;
    SetOutputType(2);
    g_inputCable = 2;
    // The input is routed when the page is activated, so the new cable takes effect only after
    // leaving the page and coming back.
    Click(1001);
    Click(1000);
    ASSERT_EQ(g_captureEngine.GetRoutedInputType(), kInputSVideo);
    TickRecordAndBurn();
    SetTime(0, 0, 5);
    main->sent.clear();
    PagePress(CRecordPage::IDC_START);
    ASSERT_TRUE(page->IsWaitingForSignal());
    arrive();
    EXPECT_EQ(g_outputType, 2);
    PagePress(CRecordPage::IDC_STOP);
    EXPECT_FALSE(page->IsWaitingForSignal());
    EXPECT_FALSE(g_captureEngine.m_capturing);
    // The first text is the options of the start. The drive is still queried during the wait, but
    // no "outputset" follows, which is why the type stays at 2.
    ASSERT_EQ(main->sent.size(), 4u);
    EXPECT_EQ(main->sent[1], "disclock type=dvd;lock=on;");
    EXPECT_EQ(main->sent[2], "checkdrive drive=A");
    EXPECT_EQ(main->sent[3], "disclock type=dvd;lock=off;");
}

}  // namespace
