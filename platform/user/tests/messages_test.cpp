// Messages: posting and sending within and across threads, thread messages,
// quit, timers, paint messages, and input turned into messages.
#include "ui_fixture.h"

#include <atomic>
#include <future>

using namespace user_test;

namespace {

// Tests message delivery by running real windows on real threads and checking what their window
// procedures received. Most windows use a recording class whose messages are read back through
// Log, Count and MessagesOf, so a test typically acts, pumps the queue and then compares the
// record. The cross-thread tests hand window handles or thread ids over through promises, which
// also makes the starting order certain. Windows are destroyed by the thread that created them,
// and a worker is released before it is joined. The last test uses no window and waits on an event
// and the queue together.
class MessagesTest : public ::testing::Test {
protected:
    // The log outlives a single test, and the exact counts below need it to start empty.
    void SetUp() override { Log().clear(); }
    HWND Top(DWORD style = WS_POPUP) {
        return CreateWindowEx(0, RecorderClass(), "top", style, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(MessagesTest, PostedMessagesArriveInOrderAndQuitEndsTheLoop) {
    HWND h = Top();
    // The loop index travels in wParam, so the collected values 0, 1, 2 show the order as well as
    // the number.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostMessage(h, WM_USER + 10, i, 0));
    // Quit is requested before anything is retrieved, yet the three posted messages still come out
    // first. GetMessage then returns zero but has filled in m, which is why m can be read after
    // the loop.
    PostQuitMessage(5);
    MSG m;
    std::vector<WPARAM> got;
    while (GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_USER + 10) got.push_back(m.wParam);
        DispatchMessage(&m);
    }
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(got, (std::vector<WPARAM>{0, 1, 2}));
    EXPECT_EQ(Count(h, WM_USER + 10), 3);
    // This value was never returned by CreateWindowEx, so the post must report failure instead of
    // queueing.
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x12345), WM_USER, 0, 0));
    DestroyWindow(h);
}

TEST_F(MessagesTest, PeekWithFilterLeavesOtherMessagesQueued) {
    HWND h = Top();
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0);
    MSG m;
    // Both filter ends are inclusive, so equal ends select exactly one message and pass over
    // WM_USER + 1, although that was posted earlier.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    // PM_NOREMOVE only looks, so the removing call after it must find the message still there.
    ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, h, WM_USER, WM_USER + 100, PM_REMOVE));
    DestroyWindow(h);
}

std::atomic<DWORD> g_handlerThread{0};
// Reports through g_handlerThread: 1 when WM_USER + 5 runs on the window's own thread, 2 when it
// runs on another, 3 when WM_USER + 6 arrived. The result w * 10 lets the sender prove that the
// return value crossed threads: 7 gives 70.
LRESULT CALLBACK ThreadRecorder(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 5) {
        g_handlerThread = GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId() ? 1 : 2;
        return static_cast<LRESULT>(w * 10);
    }
    if (m == WM_USER + 6) {
        g_handlerThread = 3;
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

TEST_F(MessagesTest, SendAndPostFromAnotherThreadRunOnTheWindowsThread) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ThreadRecorder;
    wc.lpszClassName = "ThreadRecorder";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "ThreadRecorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    auto sent = std::async(std::launch::async, [h] { return SendMessage(h, WM_USER + 5, 7, 0); });
    // The sender is blocked until this thread handles its message. Calling sent.get() without
    // pumping first would hang both threads, so the future is polled with a zero wait while the
    // queue is served.
    ASSERT_TRUE(PumpUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), 70);
    EXPECT_EQ(g_handlerThread.load(), 1u);  // handled on this (the window's) thread

    g_handlerThread = 0;
    // The join guarantees that the post has returned before the next check, so a value still at 0
    // means posting did not run the handler.
    std::thread([h] { PostMessage(h, WM_USER + 6, 0, 0); }).join();
    EXPECT_EQ(g_handlerThread.load(), 0u);  // not before this thread pumps
    ASSERT_TRUE(PumpUntil([] { return g_handlerThread.load() == 3; }));
    DestroyWindow(h);
}

TEST_F(MessagesTest, ThreadsSendingToEachOtherDoNotDeadlock) {
    // A worker owns a window; this thread sends to it, and the worker's handler
    // sends back to this thread's window while this thread waits.
    HWND mine = Top();
    std::promise<HWND> made;
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // A window procedure is a plain function pointer, so the lambda below cannot capture; a
        // static carries the other window's handle into it.
        static HWND back;
        back = mine;
        WNDCLASS wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_USER + 20) return SendMessage(back, WM_USER + 1, w, 1) + 100;
            return DefWindowProc(h, m, w, l);
        };
        wc.lpszClassName = "WorkerWindow";
        RegisterClass(&wc);
        HWND w = CreateWindowEx(0, "WorkerWindow", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // Publishing the handle only after creation lets the main thread block on the future until
        // there is a window to send to.
        made.set_value(w);
        MSG m;
        while (!stop && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
        DestroyWindow(w);
    });
    HWND theirs = made.get_future().get();
    // While waiting here, this thread must still serve the nested WM_USER + 1 that the worker
    // sends back, or neither send could finish.
    EXPECT_EQ(SendMessage(theirs, WM_USER + 20, 5, 0), 106);  // (5 + 1) + 100
    EXPECT_EQ(Count(mine, WM_USER + 1), 1);
    // The flag is set before the wake-up message. In the reverse order the worker could wake,
    // still read false and block again in GetMessage, and the join would never return.
    stop = true;
    PostMessage(theirs, WM_NULL, 0, 0);
    worker.join();
    // The worker's queue is gone with it: sending fails at once instead of waiting.
    EXPECT_EQ(SendMessage(theirs, WM_USER + 20, 0, 0), 0);
    DestroyWindow(mine);
}

TEST_F(MessagesTest, SendTimeoutGivesUpOnABusyThread) {
    std::promise<HWND> made;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::thread worker([&] {
        HWND w = CreateWindowEx(0, RecorderClass(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        made.set_value(w);
        // Blocking on a future serves no messages, unlike a wait inside GetMessage, so the send
        // below has nobody to handle it.
        released.wait();  // never pumps until released
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        DestroyWindow(w);
    });
    HWND w = made.get_future().get();
    DWORD_PTR result = 99;
    SetLastError(0);
    // The worker stays blocked well past the 50 ms limit because release is set only afterwards. A
    // fatal assertion here would leave the test with the thread still joinable, which terminates
    // the program.
    EXPECT_EQ(SendMessageTimeout(w, WM_USER + 1, 1, 2, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    release.set_value();
    worker.join();
}

TEST_F(MessagesTest, ThreadMessagesReachAWorkersLoop) {
    std::promise<DWORD> started;
    std::atomic<int> sum{0};
    std::thread worker([&] {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
        // The id is published only once the queue exists, so the first post cannot arrive too
        // early.
        started.set_value(::GetCurrentThreadId());
        // WM_QUIT makes GetMessage return zero and ends the loop. It is posted after the two
        // values, so both are added first: 2 + 3 = 5.
        while (GetMessage(&m, nullptr, 0, 0))
            if (m.hwnd == nullptr && m.message == WM_APP) sum += static_cast<int>(m.wParam);
    });
    DWORD tid = started.get_future().get();
    EXPECT_TRUE(PostThreadMessage(tid, WM_APP, 2, 0));
    EXPECT_TRUE(PostThreadMessage(tid, WM_APP, 3, 0));
    EXPECT_TRUE(PostThreadMessage(tid, WM_QUIT, 0, 0));
    worker.join();
    EXPECT_EQ(sum.load(), 5);
    EXPECT_FALSE(PostThreadMessage(tid, WM_APP, 1, 0));  // the thread is gone
}

// A timer callback gets no user pointer, so its count lives at namespace scope.
int g_procTicks = 0;
void CALLBACK TickProc(HWND, UINT msg, UINT_PTR, DWORD) {
    if (msg == WM_TIMER) ++g_procTicks;
}

TEST_F(MessagesTest, TimersRepeatWithTheirIdsUntilKilled) {
    HWND h = Top();
    ASSERT_EQ(SetTimer(h, 77, 15, nullptr), 77u);
    ASSERT_TRUE(SetTimer(h, 78, 15, nullptr));
    // Waiting for three ticks of each id shows that the timers repeat and that neither starves the
    // other.
    ASSERT_TRUE(PumpUntil([&] {
        int a = 0, b = 0;
        for (const Seen& s : Log())
            if (s.hwnd == h && s.msg == WM_TIMER) (s.wParam == 77 ? a : b)++;
        return a >= 3 && b >= 3;
    }));
    EXPECT_TRUE(KillTimer(h, 77));
    // The second call fails because the first already removed the timer.
    EXPECT_FALSE(KillTimer(h, 77));
    // Cleared after the kill, so a tick with id 77 found below would have been delivered after it.
    Log().clear();
    // The condition is never met, so this simply pumps for the given 80 ms. A 15 ms timer could
    // tick about five times in that span; asking for two leaves room for a slow machine.
    PumpUntil([] { return false; }, 80);
    for (const Seen& s : Log())
        if (s.msg == WM_TIMER) {
            EXPECT_EQ(s.wParam, 78u);
        }
    EXPECT_GE(Count(h, WM_TIMER), 2);

    // Without a window the caller cannot choose the id, so the returned one must be kept for
    // KillTimer.
    UINT_PTR id = SetTimer(nullptr, 0, 10, TickProc);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpUntil([] { return g_procTicks >= 2; }));
    KillTimer(nullptr, id);
    DestroyWindow(h);  // its timers go with it
    Log().clear();
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(Count(h, WM_TIMER), 0);
}

TEST_F(MessagesTest, BlockingGetMessageWakesForTimersAndForeignPosts) {
    HWND h = Top();
    SetTimer(h, 1, 20, nullptr);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    // Killed so that a further tick cannot be what the second GetMessage returns.
    KillTimer(h, 1);
    std::thread poster([h] {
        // The delay makes it likely that the main thread is already blocked when the post arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessage(h, WM_USER + 30, 0, 0);
    });
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 30));
    poster.join();
    DestroyWindow(h);
}

TEST_F(MessagesTest, InvalidationProducesOnePaintAndUpdateWindowPaintsAtOnce) {
    HWND h = Top();
    ShowWindow(h, SW_SHOW);
    // Flushes the paint caused by showing the window, so that it is not counted below.
    UpdateWindow(h);
    Log().clear();
    RECT r{5, 5, 20, 20};
    InvalidateRect(h, &r, FALSE);
    InvalidateRect(h, &r, FALSE);
    // Painted once, whether the queue or the desktop's repaint gets there first.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(Count(h, WM_PAINT), 1);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
    // A null rectangle means the whole client area, and TRUE asks for an erase. The log was not
    // cleared, so the paint count goes from 1 to 2, while the one erase belongs to this call.
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    EXPECT_EQ(Count(h, WM_PAINT), 2);
    EXPECT_EQ(Count(h, WM_ERASEBKGND), 1);
    DestroyWindow(h);
}

TEST_F(MessagesTest, MouseGoesToTheChildUnderThePointerOrToTheCapture) {
    HWND top = Top();
    HWND child =
        CreateWindowEx(0, RecorderClass(), "", WS_CHILD | WS_VISIBLE, 50, 20, 40, 40, top, nullptr, nullptr, nullptr);
    // The child is a circle: its corners belong to the parent.
    SetWindowRgn(child, CreateEllipticRgn(0, 0, 40, 40), FALSE);
    ShowWindow(top, SW_SHOW);
    Log().clear();
    UserSimulateMouse(top, WM_LBUTTONDOWN, 70, 40);  // centre of the child
    // In the child's coordinates this is (1, 1), about 27 pixels from the circle's centre at (20,
    // 20) and so outside its radius of 20.
    UserSimulateMouse(top, WM_LBUTTONUP, 51, 21);    // a corner of the child: the parent's
    PumpUntil([&] { return Count(top, WM_LBUTTONUP) == 1; }, 1000);
    ASSERT_EQ(Count(child, WM_LBUTTONDOWN), 1);
    for (const Seen& s : Log())
        if (s.hwnd == child && s.msg == WM_LBUTTONDOWN) {
            // The child sits at (50, 20) in its parent, so (70, 40) becomes (20, 20).
            EXPECT_EQ(s.lParam, MAKELPARAM(20, 20));
            EXPECT_TRUE(s.wParam & MK_LBUTTON);
        }
    EXPECT_EQ(Count(top, WM_LBUTTONUP), 1);
    // The pointer reaches the child before it presses there: the move and the press each set the cursor.
    EXPECT_EQ(Count(child, WM_MOUSEMOVE), 1);
    EXPECT_EQ(Count(child, WM_SETCURSOR), 2);

    SetCapture(child);
    Log().clear();
    UserSimulateMouse(top, WM_MOUSEMOVE, 5, 5);
    PumpUntil([&] { return Count(child, WM_MOUSEMOVE) == 1; }, 1000);
    for (const Seen& s : Log())
        if (s.hwnd == child && s.msg == WM_MOUSEMOVE) {
            // With capture the child gets moves outside itself, with negative coordinates: 5 - 50
            // = -45 and 5 - 20 = -15. The casts keep the low 16 bits that MAKELPARAM packs.
            EXPECT_EQ(s.lParam, MAKELPARAM(static_cast<WORD>(-45), static_cast<WORD>(-15)));
        }
    EXPECT_EQ(GetCapture(), child);
    ReleaseCapture();
    EXPECT_EQ(Count(child, WM_CAPTURECHANGED), 1);
    // WindowFromPoint takes screen coordinates; the borderless parent lies at (0, 0), so the same
    // numbers apply.
    EXPECT_EQ(WindowFromPoint(POINT{70, 40}), child);
    EXPECT_EQ(WindowFromPoint(POINT{51, 21}), top);
    DestroyWindow(top);
}

TEST_F(MessagesTest, KeysGoToTheFocusAndTranslateMakesCharacters) {
    HWND top = Top();
    HWND a =
        CreateWindowEx(0, RecorderClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    HWND b =
        CreateWindowEx(0, RecorderClass(), "", WS_CHILD | WS_VISIBLE, 10, 0, 10, 10, top, nullptr, nullptr, nullptr);
    ShowWindow(top, SW_SHOW);
    SetFocus(a);
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(Count(a, WM_KILLFOCUS), 1);
    EXPECT_EQ(Count(b, WM_SETFOCUS), 1);
    // The key is given to the top window, but the record is expected at b, which holds the focus.
    UserSimulateKey(top, WM_KEYDOWN, 'Q', "q");
    UserSimulateKey(top, WM_KEYUP, 'Q', "q");
    PumpUntil([&] { return Count(b, WM_KEYUP) == 1; }, 1000);
    EXPECT_EQ(MessagesOf(b, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    for (const Seen& s : Log())
        if (s.hwnd == b && s.msg == WM_CHAR) {
            EXPECT_EQ(s.wParam, static_cast<WPARAM>('q'));
        }
    DestroyWindow(top);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(MessagesTest, CloseFromTheDesktopAsksTheWindow) {
    HWND h = Top(WS_OVERLAPPEDWINDOW);
    ShowWindow(h, SW_SHOW);
    // Default handling turns SC_CLOSE into WM_CLOSE, and the default for that destroys the window,
    // so its disappearance ends the wait.
    PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
    EXPECT_EQ(Count(h, WM_CLOSE), 1);
}

}  // namespace

namespace {

TEST(MsgWait, WakesForAHandleAMessageOrTheTimeout) {
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(ev);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 20, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread setter([ev] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(ev);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 5000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    // The event is manual-reset and stays signalled after a wait, so without this the next wait
    // would report the handle instead of the message.
    ResetEvent(ev);
    PostThreadMessage(GetCurrentThreadId(), WM_APP, 0, 0);
    // One handle is passed, so index 1, just past the handles, means that a message arrived.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 5000, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    MSG m;
    // Takes the message off the queue so that it is not left for later code on this thread.
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));
    CloseHandle(ev);
}

}  // namespace
