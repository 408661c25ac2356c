// Thread message queues: sent, posted and thread messages, the GetMessage and
// PeekMessage pumps over Qt's event loop, timers, and the quit message.
#include "internal.h"
#include "host.h"

#include "win32/sync.h"

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace user::detail;

namespace user::detail {

namespace {
// Gives threads message queues of their own and carries messages between them. A sender puts a
// shared record on the target's sent list, wakes the target and waits on its own condition
// variable until the target runs the procedure and marks the record done. Posted messages, the
// quit flag and timers live in the same queue. The pumps run Qt events first, then incoming sends,
// then look for one message to hand out, and sleep when there is none. A queue's mutex guards its
// lists, this one guards the map of queues, and window procedures are called after those locks are
// released.
std::mutex g_queuesLock;
// The map is allocated once and never freed, so a thread that ends while the program shuts down
// can still erase its entry.
std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
    static auto* m = new std::map<DWORD, std::shared_ptr<ThreadQueue>>;
    return *m;
}

// True while ProcessIncomingSends runs a message from a sent list. A send within one thread calls
// the procedure directly and leaves this as it was.
thread_local bool t_inSend = false;
thread_local int t_sendDepth = 0;
thread_local bool t_relaying = false;          // this thread relays for another process
thread_local bool t_fromOtherProcess = false;  // the message in hand was relayed

// Runs a window procedure with the relayed mark of its message in view.
LRESULT CallMarked(bool fromOtherProcess, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Calls nest: the procedure may pump or serve another send before it returns. Putting the old
    // value back makes the outer message's mark hold again afterwards.
    bool was = t_fromOtherProcess;
    t_fromOtherProcess = fromOtherProcess;
    LRESULT r = CallProc(hwnd, msg, wParam, lParam);
    t_fromOtherProcess = was;
    return r;
}

// Marks a thread's queue dead when the thread ends, so that senders waiting on
// it are released instead of waiting forever.
struct QueueOwner {
    std::shared_ptr<ThreadQueue> q;
    ~QueueOwner() {
        if (!q) return;
        // The waiting records are moved out first, so that this queue's mutex is released before a
        // sender's is taken. Holding two queue mutexes at once could deadlock two threads that
        // serve each other.
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> g(q->m);
            // Changed under the same lock as the swap. A sender checks it under that lock too, so
            // its record is either in the swapped list or never queued.
            q->alive = false;
            pending.swap(q->sent);
        }
        for (auto& s : pending) {
            if (!s->sender) continue;
            // The sender tests done under its own mutex, so setting it under that mutex keeps the
            // wake from falling between the test and the wait.
            std::lock_guard<std::mutex> g(s->sender->m);
            s->done = true;
            s->sender->cv.notify_all();
        }
        std::lock_guard<std::mutex> g(g_queuesLock);
        Queues().erase(q->threadId);
    }
};
thread_local QueueOwner t_owner;

UINT_PTR g_nextTimerId = 0x7FFF0000;  // thread timers' ids, kept apart from the suite's small ones
}  // namespace

// Finds a thread's queue, or null when it has none. The create flag counts only for the calling
// thread; a queue is never made on behalf of another.
ThreadQueue* QueueOf(DWORD threadId, bool create) {
    if (threadId == CurrentThreadId()) return create ? MyQueue() : (t_owner.q ? t_owner.q.get() : nullptr);
    std::lock_guard<std::mutex> g(g_queuesLock);
    auto it = Queues().find(threadId);
    return it == Queues().end() ? nullptr : it->second.get();
}

ThreadQueue* MyQueue() {
    if (!t_owner.q) {
        auto q = std::make_shared<ThreadQueue>();
        q->threadId = CurrentThreadId();
        // Decided once, when the queue is made. It chooses whether this thread sleeps in Qt's
        // event loop or on the condition variable.
        q->gui = IsGuiThread();
        std::lock_guard<std::mutex> g(g_queuesLock);
        // From here on other threads can find the queue. The map and the thread's owner object
        // each hold a reference.
        Queues()[q->threadId] = q;
        t_owner.q = q;
    }
    return t_owner.q.get();
}

void Wake(ThreadQueue* q) {
    // Both wakes are needed for the GUI thread: it sleeps in Qt's loop while pumping, but on the
    // condition variable while it waits for a send to be answered.
    q->cv.notify_all();
    if (q->gui)
        if (Pump* p = Pump::Instance()) p->WakeSoon();
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The procedure is copied out under the window lock and called without it, so it may block or
    // send to another thread while others still use windows.
    WNDPROC proc;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        // A window destroyed before its message is run gives 0, and no procedure is called.
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

void ProcessIncomingSends(ThreadQueue* q) {
    // Takes one record per round and drops the lock before running it, since the procedure may
    // send again and come back into this function for the same queue.
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard<std::mutex> g(q->m);
            if (q->sent.empty()) return;
            s = q->sent.front();
            q->sent.pop_front();
        }
        // The sender gave up on its timeout, so the procedure is not run for it.
        if (s->abandoned) continue;
        bool wasIn = t_inSend;
        t_inSend = true;
        LRESULT r = CallMarked(s->fromOtherProcess, s->hwnd, s->msg, s->wParam, s->lParam);
        t_inSend = wasIn;
        if (s->sender) {
            // Result and done change together under the sender's mutex, so a sender that sees done
            // also sees the result.
            std::lock_guard<std::mutex> g(s->sender->m);
            s->result = r;
            s->done = true;
            s->sender->cv.notify_all();
        }
    }
}

void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD tid;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        if (!w) return;
        tid = w->threadId;
    }
    // A window of another thread gets its input only if that thread already has a queue; otherwise
    // the input is dropped.
    ThreadQueue* q = QueueOf(tid, true);
    if (!q) return;
    MSG m{hwnd, msg, wParam, lParam, Now(), {}};
    GetCursorPos(&m.pt);
    {
        // Only the last entry is compared, so a move is never merged across a click or key. Move,
        // click, move stays three messages, while move, move, click becomes two.
        std::lock_guard<std::mutex> g(q->m);
        // Pointer moves collapse into the latest, as on the desktop.
        if (msg == WM_MOUSEMOVE && !q->posted.empty() && q->posted.back().message == WM_MOUSEMOVE &&
            q->posted.back().hwnd == hwnd)
            q->posted.back() = m;
        else q->posted.push_back(m);
    }
    Wake(q);
}

void RemoveTimersOf(HWND hwnd) {
    // The owning thread is looked up through the window, so this must run while the handle can
    // still be found; after that it does nothing.
    DWORD tid;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        if (!w) return;
        tid = w->threadId;
    }
    if (ThreadQueue* q = QueueOf(tid, false)) {
        std::lock_guard<std::mutex> g(q->m);
        auto& t = q->timers;
        t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
    }
}

}  // namespace user::detail

namespace {

bool Matches(HWND filter, HWND hwnd) {
    // No filter takes everything, and the handle value -1 takes only messages without a window.
    // Any other filter takes that window and its children.
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
    return hwnd == filter || IsChild(filter, hwnd);
}

// Two zeros mean no range at all, not just message 0.
bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// Finds the next message for the filter: posted, quit, paint, then timers.
bool Take(ThreadQueue* q, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
    {
        std::lock_guard<std::mutex> g(q->m);
        // Cleared first on a removing call, so that a quit, paint or timer message does not
        // inherit the mark of an earlier posted one.
        if (remove) q->takenFromOtherProcess = false;
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
            if (!Matches(hwnd, it->hwnd) || !InRange(it->message, lo, hi)) continue;
            *out = *it;
            if (remove) {
                q->takenFromOtherProcess = it->fromOtherProcess;
                q->posted.erase(it);
            }
            return true;
        }
        // Looked at only after the posted messages, so those that pass the filter are delivered
        // before the quit.
        if (q->quit && InRange(WM_QUIT, lo, hi)) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, Now(), {}};
            if (remove) q->quit = false;
            return true;
        }
    }
    // A paint message is made up from the window's state and not stored. It is found again on each
    // call until the update region is emptied, even when the caller asked to remove it.
    if (InRange(WM_PAINT, lo, hi)) {
        std::lock_guard<std::recursive_mutex> g(Lock());
        for (HWND h : AllWindows()) {
            Window* w = Find(h);
            if (!w || w->threadId != q->threadId || w->update.isEmpty() || !IsVisibleChain(w) || w->redrawOff) continue;
            if (!Matches(hwnd, h)) continue;
            *out = MSG{h, WM_PAINT, 0, 0, Now(), {}};
            return true;
        }
    }
    if (InRange(WM_TIMER, lo, hi)) {
        std::lock_guard<std::mutex> g(q->m);
        DWORD now = Now();
        Timer* best = nullptr;
        for (Timer& t : q->timers) {
            // The signed difference survives the clock's wrap. Due at 0xFFFFFFF0 and now at 0x10
            // gives 32, so the timer is due; with the two swapped it gives -32 and the timer
            // waits.
            if (!Matches(hwnd, t.hwnd) || int32_t(now - t.due) < 0) continue;
            // Among the timers that are due, the one longest overdue goes first, so a short timer
            // cannot keep starving a slower one.
            if (!best || int32_t(t.due - best->due) < 0) best = &t;
        }
        if (best) {
            *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), now, {}};
            // Counted from now and not from the old due time, so missed ticks are dropped. A 100
            // ms timer due at 1000 and taken at 1350 is next due at 1450.
            if (remove) best->due = now + best->interval;
            return true;
        }
    }
    return false;
}

// Milliseconds until the thread's next timer falls due; INFINITE when none.
DWORD NextTimer(ThreadQueue* q) {
    std::lock_guard<std::mutex> g(q->m);
    DWORD now = Now();
    DWORD best = INFINITE;
    for (const Timer& t : q->timers) {
        int32_t left = int32_t(t.due - now);
        // An overdue timer counts as 0, which makes WaitForWork return without sleeping. INFINITE
        // is the largest DWORD, so any real timer wins the minimum.
        DWORD d = left < 0 ? 0 : DWORD(left);
        best = std::min(best, d);
    }
    return best;
}

void RunQtEvents() {
    // Does nothing before the Qt application exists, so a pump may run that early.
    if (!QCoreApplication::instance()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    FlushGraveyard();
}

// Blocks until something may have arrived for this thread (or `limit` ms passed).
void WaitForWork(ThreadQueue* q, DWORD limit) {
    // The sleep ends at the earlier of the next timer and the limit. With a timer in 30 ms and a
    // limit of 5 it lasts at most 5.
    DWORD timer = NextTimer(q);
    DWORD wait = std::min(timer, limit);
    if (wait == 0) return;
    if (q->gui && QCoreApplication::instance()) {
        // Qt's wait takes no time limit here, so the pump's timer is armed to end it. Without that
        // a due WM_TIMER would sit until some other event came.
        if (wait != INFINITE) Pump::Instance()->ArmTimer(wait);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return;
    }
    std::unique_lock<std::mutex> g(q->m);
    // Work is added under this same mutex, so checking again here catches what arrived since the
    // caller last looked. A return may come with nothing new, and callers therefore loop.
    if (!q->posted.empty() || !q->sent.empty() || q->quit) return;
    if (wait == INFINITE) q->cv.wait(g);
    else q->cv.wait_for(g, std::chrono::milliseconds(wait));
}

void Remember(ThreadQueue* q, const MSG* m) {
    // Kept for GetMessagePos, GetMessageTime and DispatchMessage, which refer to the last message
    // taken out.
    q->current = *m;
    std::lock_guard<std::mutex> g(q->m);
    q->currentFromOtherProcess = q->takenFromOtherProcess;
}

bool SameMessage(const MSG& a, const MSG& b) {
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
           a.time == b.time;
}

}  // namespace

// ---- sending ----

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result) {
    (void)flags;
    if (hwnd == HWND_BROADCAST) {
        // Each window is sent to in turn with the full timeout, so the whole broadcast can take
        // longer than that. Single results are dropped and the caller's result is not written.
        for (HWND h : TopLevelWindows()) SendMessageTimeout(h, msg, wParam, lParam, flags, timeoutMs, nullptr);
        return TRUE;
    }
    DWORD tid = 0;
    bool local;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        local = w != nullptr;
        if (w) tid = w->threadId;
    }
    if (!local) {
        LRESULT r = 0;
        // A handle unknown here is tried through RemoteSend, where an endless wait is cut to 10000
        // ms.
        if (RemoteSend(hwnd, msg, wParam, lParam, timeoutMs == INFINITE ? 10000 : timeoutMs, &r)) {
            if (result) *result = static_cast<DWORD_PTR>(r);
            return TRUE;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On the window's own thread the procedure is called directly. Queuing would leave the thread
    // waiting for itself.
    if (tid == CurrentThreadId()) {
        LRESULT r = CallProc(hwnd, msg, wParam, lParam);
        if (result) *result = static_cast<DWORD_PTR>(r);
        return TRUE;
    }
    ThreadQueue* target = QueueOf(tid, false);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ThreadQueue* me = MyQueue();
    // Shared between both threads, so the target can still hold the record after a sender that
    // timed out has returned.
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->msg = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    s->fromOtherProcess = t_relaying;
    s->sender = me;
    {
        std::lock_guard<std::mutex> g(target->m);
        // Tested under the lock that also guards the push, so no record is added after the dying
        // thread has collected its list.
        if (!target->alive) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        target->sent.push_back(s);
    }
    Wake(target);
    // Fixed once before the loop, so time spent on other threads' messages counts against the
    // timeout. It is not used for an endless wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ++t_sendDepth;
    for (;;) {
        // Messages sent to this thread meanwhile run now, so two threads sending
        // to each other do not deadlock.
        ProcessIncomingSends(me);
        std::unique_lock<std::mutex> g(me->m);
        if (s->done) break;
        // A send that came in after the round above is served before sleeping. Its wake has
        // already passed, so waiting now could miss it.
        if (!me->sent.empty()) continue;
        if (timeoutMs == INFINITE) {
            me->cv.wait(g);
        } else if (me->cv.wait_until(g, deadline) == std::cv_status::timeout && !s->done && me->sent.empty()) {
            // Reached only if the time is up, no answer has come and no send is waiting to be
            // served. The target then skips the record if it has not started on it.
            s->abandoned = true;
            --t_sendDepth;
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    }
    --t_sendDepth;
    if (result) *result = static_cast<DWORD_PTR>(s->result);
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR r = 0;
    SendMessageTimeout(hwnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE, &r);
    return static_cast<LRESULT>(r);
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The window's own thread runs the message at once. For another thread it is posted, so the
    // caller does not wait for the procedure.
    if (GetWindowThreadProcessId(hwnd, nullptr) == user::detail::CurrentThreadId()) {
        SendMessage(hwnd, msg, wParam, lParam);
        return TRUE;
    }
    return PostMessage(hwnd, msg, wParam, lParam);
}

BOOL InSendMessage() { return t_inSend; }
BOOL InMessageFromOtherProcess() { return t_fromOtherProcess; }

// While set, what this thread sends or posts to a local window through SendMessageTimeout or
// PostMessage is stamped as relayed; the receiving thread sees the stamp through
// InMessageFromOtherProcess.
void user::detail::SetRelayingForOtherProcess(bool relaying) { t_relaying = relaying; }
BOOL ReplyMessage(LRESULT) { return FALSE; }

// ---- posting ----

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return PostThreadMessage(CurrentThreadId(), msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : TopLevelWindows()) PostMessage(h, msg, wParam, lParam);
        return TRUE;
    }
    DWORD tid = 0;
    bool local;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        local = w != nullptr;
        if (w) tid = w->threadId;
    }
    if (!local) {
        if (RemotePost(hwnd, msg, wParam, lParam)) return TRUE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The calling thread's queue is made on demand, since it may post before it first pumps.
    // Another thread must already have one.
    ThreadQueue* q = QueueOf(tid, tid == CurrentThreadId());
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> g(q->m);
        if (!q->alive) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        q->posted.push_back(QueuedMessage(MSG{hwnd, msg, wParam, lParam, Now(), {}}, t_relaying));
    }
    Wake(q);
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    ThreadQueue* q = QueueOf(threadId, threadId == CurrentThreadId());
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> g(q->m);
        if (!q->alive) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return FALSE;
        }
        q->posted.push_back(MSG{nullptr, msg, wParam, lParam, Now(), {}});
    }
    Wake(q);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    ThreadQueue* q = MyQueue();
    {
        std::lock_guard<std::mutex> g(q->m);
        // Quit is a flag and not a queued entry. Calling this twice before the pump takes it still
        // gives one WM_QUIT, with the later exit code.
        q->quit = true;
        q->quitCode = exitCode;
    }
    Wake(q);
}

// ---- pumping ----

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        // The answer is -1, which is not false, so a loop that tests only for non-zero goes on.
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ThreadQueue* q = MyQueue();
    for (;;) {
        // Qt events come first because they can post input, which the search below then finds in
        // the same round.
        if (q->gui) RunQtEvents();
        ProcessIncomingSends(q);
        if (Take(q, msg, hwnd, filterMin, filterMax, true)) {
            Remember(q, msg);
            // False only for WM_QUIT, which ends the usual message loop.
            return msg->message != WM_QUIT;
        }
        WaitForWork(q, INFINITE);
    }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    ThreadQueue* q = MyQueue();
    if (q->gui) RunQtEvents();
    ProcessIncomingSends(q);
    MSG m{};
    if (!Take(q, &m, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)) return FALSE;
    if (msg) *msg = m;
    // A message that was only looked at stays queued and does not become the current one.
    if (removeFlags & PM_REMOVE) Remember(q, &m);
    return TRUE;
}

BOOL WaitMessage() {
    ThreadQueue* q = MyQueue();
    MSG m;
    for (;;) {
        if (q->gui) RunQtEvents();
        ProcessIncomingSends(q);
        if (Take(q, &m, nullptr, 0, 0, false)) return TRUE;
        WaitForWork(q, INFINITE);
    }
}

DWORD GetQueueStatus(UINT flags) {
    ThreadQueue* q = MyQueue();
    DWORD status = 0;
    MSG m;
    {
        std::lock_guard<std::mutex> g(q->m);
        for (const MSG& p : q->posted) {
            if (p.message >= WM_MOUSEFIRST && p.message <= WM_MOUSELAST)
                status |= p.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
            else if (p.message >= WM_KEYFIRST && p.message <= WM_KEYLAST) status |= QS_KEY;
            else status |= QS_POSTMESSAGE;
        }
        if (!q->sent.empty()) status |= QS_SENDMESSAGE;
    }
    // Paint and timer messages are not stored, so the search is asked for each without removing.
    // It takes the queue's mutex itself, so it must run after the block above has released it.
    if (Take(q, &m, nullptr, WM_PAINT, WM_PAINT, false)) status |= QS_PAINT;
    if (Take(q, &m, nullptr, WM_TIMER, WM_TIMER, false)) status |= QS_TIMER;
    status &= flags;
    // Both halves carry the same bits: everything present counts as new as well. A masked status
    // of 0x20 returns 0x00200020.
    return status << 16 | status;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    ThreadQueue* q = MyQueue();
    uint32_t ch = 0;
    {
        std::lock_guard<std::mutex> g(q->m);
        // Texts wait per key code, oldest first. Where none is held for this key, no character
        // message follows.
        auto it = q->pendingChars.find(static_cast<UINT>(msg->wParam));
        if (it != q->pendingChars.end()) {
            // Texts of key-downs that were taken without being translated (an accelerator's)
            // are older than this one's: only this key-down's and those still queued count.
            size_t queued = 0;
            // With three texts held and one more key-down of this key queued, two are kept: the
            // oldest is dropped, the next is used now and the last stays for the queued one.
            for (const MSG& p : q->posted)
                queued += (p.message == WM_KEYDOWN || p.message == WM_SYSKEYDOWN) && p.wParam == msg->wParam;
            while (it->second.size() > queued + 1) it->second.pop_front();
            ch = it->second.front();
            it->second.pop_front();
            if (it->second.empty()) q->pendingChars.erase(it);
        }
    }
    if (!ch) return FALSE;
    {
        std::lock_guard<std::mutex> g(q->m);
        // Put at the front so that the character is read before keys already waiting. If B's
        // key-down is queued while A is translated, A's character still comes first.
        q->posted.push_front(MSG{msg->hwnd, msg->message == WM_KEYDOWN ? UINT(WM_CHAR) : UINT(WM_SYSCHAR), ch,
                                 msg->lParam, msg->time, msg->pt});
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // Only a timer that still exists with this procedure is called.
        ThreadQueue* q = MyQueue();
        bool live = false;
        {
            std::lock_guard<std::mutex> g(q->m);
            for (const Timer& t : q->timers)
                if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc) live = true;
        }
        // Called with the mutex released, because the procedure may set or kill timers, which
        // locks it again.
        if (live) proc(msg->hwnd, WM_TIMER, msg->wParam, Now());
        return 0;
    }
    if (!msg->hwnd || !IsWindow(msg->hwnd)) return 0;
    const ThreadQueue* q = MyQueue();
    // The mark belongs to the last message taken. A message the caller built or kept from earlier
    // does not compare equal and is dispatched unmarked.
    const bool relayed = q->currentFromOtherProcess && SameMessage(*msg, q->current);
    LRESULT r = CallMarked(relayed, msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A window that does not validate would be painted forever.
        std::lock_guard<std::recursive_mutex> g(Lock());
        // Looked up again, since the procedure may have destroyed its window.
        if (Window* w = Find(msg->hwnd)) w->update = QRegion();
    }
    return r;
}

DWORD GetMessagePos() {
    const MSG& m = MyQueue()->current;
    return static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
}

LONG GetMessageTime() { return static_cast<LONG>(MyQueue()->current.time); }

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The number comes from the name alone, so that every program of the
    // suite gets the same one.
    static std::mutex lock;
    static std::map<UINT, std::string> taken;
    std::string key;
    // Lower-cased first, so names that differ only in case get one number.
    for (const char* p = name; *p; ++p) key += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    uint32_t h = 2166136261u;
    for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    std::lock_guard<std::mutex> g(lock);
    for (UINT i = 0; i < 0x3FFF; ++i) {
        // The number lies from 0xC000 to 0xFFFE. If a different name holds it, the next is tried
        // with wrap-around: offset 0x3FFE gives 0xFFFE, then 0xC000.
        UINT id = 0xC000 + (h + i) % 0x3FFF;
        auto it = taken.find(id);
        if (it == taken.end()) {
            taken[id] = key;
            return id;
        }
        if (it->second == key) return id;
    }
    // Reached only when every number in the range is held by another name.
    return 0;
}

// ---- timers ----

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    DWORD tid = CurrentThreadId();
    if (hwnd) {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
        // Timers sit in the queue of the thread that sets them, so a window's timer may be set
        // only from the window's own thread.
        if (w->threadId != tid) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    // An interval of 0 becomes 10 ms. The upper bound keeps due times within half the clock's
    // range, which the signed comparisons in Take and NextTimer need.
    elapseMs = std::clamp<UINT>(elapseMs, 10, 0x7FFFFFFF);
    ThreadQueue* q = MyQueue();
    {
        std::lock_guard<std::mutex> g(q->m);
        if (!hwnd) {
            bool found = false;
            for (const Timer& t : q->timers)
                if (!t.hwnd && t.id == id && id) found = true;
            // Without a window, an id is kept only if it names a running timer, which is then
            // changed in place. Otherwise a new id is handed out, and the caller must use the
            // returned one.
            if (!found) id = ++g_nextTimerId;
        }
        DWORD due = Now() + elapseMs;
        bool replaced = false;
        for (Timer& t : q->timers)
            if (t.hwnd == hwnd && t.id == id) {
                t.interval = elapseMs;
                t.proc = proc;
                t.due = due;
                replaced = true;
            }
        if (!replaced) q->timers.push_back(Timer{hwnd, id, elapseMs, proc, due});
    }
    Wake(q);
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    DWORD tid = CurrentThreadId();
    if (hwnd) {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        // The window's thread is used, so another thread can stop its timer. If the window is
        // gone, the caller's own queue is searched.
        if (w) tid = w->threadId;
    }
    ThreadQueue* q = QueueOf(tid, false);
    if (!q) return FALSE;
    std::lock_guard<std::mutex> g(q->m);
    auto& t = q->timers;
    auto it = std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t.erase(it, t.end());
    // A WM_TIMER already taken from the queue but not yet dispatched stays; posted copies go.
    auto& p = q->posted;
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; }),
            p.end());
    return TRUE;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags) {
    if (count > 64 || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ThreadQueue* q = MyQueue();
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (q->gui) RunQtEvents();
        ProcessIncomingSends(q);
        if (count) {
            // Asked with no wait, so this only polls. Handles come before messages: when both are
            // ready, the handle's result is returned.
            DWORD r = WaitForMultipleObjects(count, handles, (flags & MWMO_WAITALL) != 0, 0);
            if (r != WAIT_TIMEOUT) return r;
        }
        // The status only looks, so the message is still there for the caller's next pump. With
        // two handles the answer is WAIT_OBJECT_0 + 2.
        if (GetQueueStatus(wakeMask) & 0xFFFF) return WAIT_OBJECT_0 + count;
        DWORD elapsed = static_cast<DWORD>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        if (milliseconds != INFINITE && elapsed >= milliseconds) return WAIT_TIMEOUT;
        // Handles are looked at again every few milliseconds; messages wake the wait at once.
        DWORD slice = 5;
        // Never sleeps past the deadline: with 3 ms left the slice is 3, not 5. Without handles
        // there is nothing to poll, and the next line lets it sleep for all the time left.
        if (milliseconds != INFINITE) slice = std::min<DWORD>(slice, milliseconds - elapsed);
        if (!count) slice = milliseconds == INFINITE ? INFINITE : milliseconds - elapsed;
        WaitForWork(q, slice);
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

void UserProcessPending() {
    // Lets a busy thread take in Qt events and answer other threads' sends, while posted messages
    // stay queued.
    ThreadQueue* q = MyQueue();
    if (q->gui) RunQtEvents();
    ProcessIncomingSends(q);
}
