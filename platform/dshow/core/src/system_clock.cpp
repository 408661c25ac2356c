// CSystemClock: the reference clock of graphs whose renderers offer none.
#include "system_clock.h"
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Reports time from the monotonic steady clock and wakes clients when a requested time comes.
// AdviseTime and AdvisePeriodic turn a request into an entry of m_advises, and one worker thread,
// started in the constructor and joined in the destructor, signals the entries that are due and
// sleeps until the earliest remaining one. m_mutex guards the map, the cookie counter, the last
// reported time and the exit flag, and m_wake interrupts the sleep when an entry is added or the
// object goes away.
class CSystemClock : public CUnknown, public IReferenceClock {
public:
    explicit CSystemClock(LPUNKNOWN pUnk) : CUnknown(TEXT("System clock"), pUnk) {
        m_worker = std::thread([this] { Worker(); });
    }
    ~CSystemClock() override {
        {
            // The flag is set under the mutex so the worker cannot test it and then miss the
            // notification before it starts waiting.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_exit = true;
        }
        m_wake.notify_all();
        m_worker.join();
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IReferenceClock)) return GetInterface(static_cast<IReferenceClock*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override {
        CheckPointer(pTime, E_POINTER);
        // Read before the lock, so two callers can arrive out of order: if one reads 500 but
        // another has already reported 510, the first gets 510 and S_FALSE.
        REFERENCE_TIME now = Now();
        std::lock_guard<std::mutex> lock(m_mutex);
        // Never report a time earlier than one already reported.
        if (now <= m_lastTime) {
            *pTime = m_lastTime;
            return S_FALSE;
        }
        m_lastTime = now;
        *pTime = now;
        return S_OK;
    }

    STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                            DWORD_PTR* pdwAdviseCookie) override {
        CheckPointer(pdwAdviseCookie, E_POINTER);
        if (!hEvent) return E_INVALIDARG;
        REFERENCE_TIME when = baseTime + streamTime;
        if (when <= 0 || streamTime < 0) return E_INVALIDARG;
        return Add(Advise{when, 0, hEvent, false}, pdwAdviseCookie);
    }

    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                                DWORD_PTR* pdwAdviseCookie) override {
        CheckPointer(pdwAdviseCookie, E_POINTER);
        if (!hSemaphore || startTime <= 0 || periodTime <= 0) return E_INVALIDARG;
        return Add(Advise{startTime, periodTime, hSemaphore, true}, pdwAdviseCookie);
    }

    STDMETHODIMP Unadvise(DWORD_PTR dwAdviseCookie) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A one-shot advise that has fired is already gone from the map, so cancelling it returns
        // S_FALSE.
        return m_advises.erase(dwAdviseCookie) ? S_OK : S_FALSE;
    }

private:
    struct Advise {
        REFERENCE_TIME when;
        REFERENCE_TIME period;
        HANDLE handle;
        bool periodic;
    };

    static REFERENCE_TIME Now() {
        auto t = std::chrono::steady_clock::now().time_since_epoch();
        // Nanoseconds to 100 ns units, fraction dropped: 1,250 ns gives 12.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t).count() / 100;
    }

    HRESULT Add(const Advise& advise, DWORD_PTR* cookie) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            *cookie = m_next++;
            m_advises[*cookie] = advise;
        }
        // The new entry may be due before the one the worker is sleeping for, so the worker must
        // recompute its wait.
        m_wake.notify_all();
        return S_OK;
    }

    void Worker() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_exit) {
            REFERENCE_TIME now = Now();
            REFERENCE_TIME next = MAX_TIME;
            for (auto it = m_advises.begin(); it != m_advises.end();) {
                Advise& a = it->second;
                if (a.when <= now) {
                    if (a.periodic) {
                        ReleaseSemaphore(a.handle, 1, nullptr);
                        a.when += a.period;
                        // Missed periods collapse into one release: with when 1000, period 100 and
                        // now 1350, the next due time is 1450, not 1100.
                        if (a.when <= now) a.when = now + a.period;
                    } else {
                        SetEvent(a.handle);
                        it = m_advises.erase(it);
                        continue;
                    }
                }
                if (a.when < next) next = a.when;
                ++it;
            }
            if (next == MAX_TIME) {
                m_wake.wait(lock);
            } else {
                m_wake.wait_for(lock, std::chrono::nanoseconds((next - now) * 100));
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<DWORD_PTR, Advise> m_advises;
    DWORD_PTR m_next = 1;
    REFERENCE_TIME m_lastTime = 0;
    bool m_exit = false;
    std::thread m_worker;
};

}  // namespace

namespace dshow::detail {

HRESULT CreateSystemClock(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    auto* clock = new CSystemClock(pUnkOuter);
    // Holding a reference across the query means that the release below destroys the clock if the
    // interface is unsupported and otherwise leaves just the caller's reference.
    clock->NonDelegatingAddRef();
    HRESULT hr = clock->NonDelegatingQueryInterface(riid, ppv);
    clock->NonDelegatingRelease();
    return hr;
}

}  // namespace dshow::detail
