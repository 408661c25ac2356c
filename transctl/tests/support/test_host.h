#pragma once
// The host's side for the control's tests: registration of the modules, a control
// made by class id, calls by dispatch id, the editor's time interface, a page site
// whose container is the skin host, test pictures and grabs.
#include <string>
#include <vector>

#include "com/com.h"
#include "skin/skin_host_state.h"
#include "testing/variant_support.h"
#include "testing/window_support.h"
#include "transctl/kvedittrans.h"
#include "user/user.h"

namespace transctl_test {

// Registers KvEditTrans and the skin host as regsvr32 does; false when either fails.
bool RegisterModules();
// A new control made by class id (for IDispatch), initialised as new unless told.
com::ComPtr<IDispatch> CreateControl(bool initNew = true);
com::ComPtr<ISkinHost> CreateSkinHost();

// The dispatch id of a member by name, DISPID_UNKNOWN when there is none.
DISPID IdOf(IDispatch* control, const char* name);
HRESULT Put(IDispatch* control, DISPID id, const VARIANT& value, EXCEPINFO* info = nullptr);
VARIANT Get(IDispatch* control, DISPID id, HRESULT* hr = nullptr);
using testing_support::I4;
using testing_support::I8;
using testing_support::R8;
using testing_support::Text;
// Invokes a method with arguments in declaration order.
HRESULT Call(IDispatch* control, DISPID id, std::vector<VARIANT> args, VARIANT* result);
// Transition through Invoke.
LONG Transition(IDispatch* control, const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest,
                double curSec);
std::string ParameterText(IDispatch* control);

BITMAPINFOHEADER Header(LONG width, LONG height);
// A picture of random bytes from a seed.
std::vector<BYTE> Noise(LONG width, LONG height, unsigned seed);

// The editor's time interface: slots 7, 8, 9 and 11 do their job, the others are
// there. Calls are counted.
class TestTimeHost : public ITransTimeHost {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP Reserved3() override { return S_OK; }
    STDMETHODIMP Reserved4() override { return S_OK; }
    STDMETHODIMP Reserved5() override { return S_OK; }
    STDMETHODIMP Reserved6() override { return S_OK; }
    STDMETHODIMP GetTime(double* seconds) override;
    STDMETHODIMP SetTime(double seconds) override;
    STDMETHODIMP GetTimeRange(double* minSeconds, double* maxSeconds) override;
    STDMETHODIMP Reserved10() override { return S_OK; }
    STDMETHODIMP ParameterChanged() override;

    ULONG refs = 1;  // the test's own; never deleted through Release
    double time = 0.0;
    double minTime = 0.0;
    double maxTime = 10.0;
    bool failRange = false;
    int getTimeCalls = 0;
    int setTimeCalls = 0;
    int rangeCalls = 0;
    int changedCalls = 0;
    int queries = 0;
};

// A property page site whose container is the skin host (or none).
class TestPageSite : public IPropertyPageSite {
public:
    explicit TestPageSite(IUnknown* container) : container_(container) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP GetLocaleID(LCID* lcid) override;
    STDMETHODIMP GetPageContainer(IUnknown** ppUnk) override;
    STDMETHODIMP TranslateAccelerator(struct tagMSG*) override { return S_FALSE; }
    ULONG refs = 1;

private:
    com::ComPtr<IUnknown> container_;
};

// Writes a grab of the window to $LUMETRA_GRAB_DIR/<name>.bmp when that is set.
void Grab(HWND window, const char* name);
using testing_support::Pump;
// The text a skin host holds for an element.
std::string SkinText(IUnknown* skin, const char16_t* element);

}  // namespace transctl_test
