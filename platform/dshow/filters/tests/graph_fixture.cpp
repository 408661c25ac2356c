/*
 * Finds pins by direction and index, connects them directly, counts them and drives a run to its
 * completion event; the pin references taken on the way are released before a helper returns.
 */
#include "graph_fixture.h"

namespace dshow_filters_test {

using dshow_test::PinOf;

std::u16string PinName(IBaseFilter* filter, PIN_DIRECTION dir, int index) {
    IPin* pin = PinOf(filter, dir, index);
    if (!pin) return u"";
    PIN_INFO info{};
    pin->QueryPinInfo(&info);
    // QueryPinInfo hands out a reference to the owning filter along with the name, so it is
    // dropped here.
    if (info.pFilter) info.pFilter->Release();
    pin->Release();
    return info.achName;
}

void GraphTest::SetUp() {
    ASSERT_EQ(dshow::RegisterSystemFilters(), S_OK);
    dshow_test::GraphTest::SetUp();
}

HRESULT GraphTest::Connect(IBaseFilter* from, int out, IBaseFilter* to, int in) {
    IPin* o = PinOf(from, PINDIR_OUTPUT, out);
    IPin* i = PinOf(to, PINDIR_INPUT, in);
    HRESULT hr = (o && i) ? graph->ConnectDirect(o, i, nullptr) : E_FAIL;
    if (o) o->Release();
    if (i) i->Release();
    return hr;
}

LONG GraphTest::RunToEnd(DWORD timeoutMs) {
    // S_FALSE from Run means the graph is still changing state, so it goes on to the wait.
    if (control->Run() == E_FAIL) return 0;
    LONG code = 0;
    if (events->WaitForCompletion(static_cast<LONG>(timeoutMs), &code) != S_OK) return 0;
    return code;
}

int GraphTest::PinCount(IBaseFilter* filter, PIN_DIRECTION dir) {
    int n = 0;
    // PinOf gives null at the first index past the last pin, which ends the count.
    while (IPin* p = PinOf(filter, dir, n)) {
        p->Release();
        ++n;
    }
    return n;
}

}  // namespace dshow_filters_test
