// The capture graph builders (v2 and the older v1 face of the same object).
#include <deque>
#include <fstream>
#include <set>
#include "dshow/streams.h"
#include "pin_queries.h"
#include "win32/text.h"
#include "filter_graph.h"

namespace dshow::detail {

namespace {

// Reads the category through the pin's property set. A pin without IKsPropertySet simply has no
// category, and an answer of another size than a GUID is refused, so category is meaningful only
// when this returns true.
bool PinCategory(IPin* pin, GUID* category) {
    com::ComPtr<IKsPropertySet> props;
    if (FAILED(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&props)))) return false;
    DWORD returned = 0;
    HRESULT hr = props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, category, sizeof(GUID), &returned);
    return SUCCEEDED(hr) && returned == sizeof(GUID);
}

// Walks the types the pin offers until one has the wanted major type. A pin that offers no types
// never matches, even if it would accept the type in a connection.
bool PinHasMajorType(IPin* pin, const GUID& major) {
    com::ComPtr<IEnumMediaTypes> e;
    if (FAILED(pin->EnumMediaTypes(&e))) return false;
    bool found = false;
    AM_MEDIA_TYPE* mt = nullptr;
    while (!found && e->Next(1, &mt, nullptr) == S_OK) {
        found = IsEqualGUID(mt->majortype, major);
        // Each type handed out by the enumerator belongs to the caller, so it is freed on every
        // turn, after the comparison has read it.
        DeleteMediaType(mt);
    }
    return found;
}

// Null category or type means that the test is skipped, and a false unconnected lets both free and
// connected pins through. The direction and connection tests come first, which spares most pins
// the property and media type queries.
bool PinMatches(IPin* pin, PIN_DIRECTION dir, const GUID* category, const GUID* type, BOOL unconnected) {
    if (Direction(pin) != dir) return false;
    if (unconnected && IsConnected(pin)) return false;
    if (category) {
        GUID actual;
        if (!PinCategory(pin, &actual) || !IsEqualGUID(actual, *category)) return false;
    }
    if (type && !PinHasMajorType(pin, *type)) return false;
    return true;
}

// Filters connected to a filter's pins of one direction (with references).
std::vector<com::ComPtr<IBaseFilter>> Neighbours(IBaseFilter* filter, PIN_DIRECTION dir) {
    std::vector<com::ComPtr<IBaseFilter>> result;
    com::ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return result;
    com::ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        com::ComPtr<IPin> peer;
        // ConnectedTo fails on a free pin, so only connected pins of the wanted side go further.
        if (Direction(pin) == dir && SUCCEEDED(pin->ConnectedTo(&peer))) {
            com::ComPtr<IBaseFilter> f;
            // Attach takes over the reference that PinFilter returns without adding another. A
            // filter joined by two pins is listed twice; Search sorts that out.
            f.Attach(PinFilter(peer));
            if (f) result.push_back(std::move(f));
        }
    }
    return result;
}

// The filter itself, then its pins.
HRESULT QueryFilterAndPins(IBaseFilter* filter, REFIID riid, void** ppint) {
    if (SUCCEEDED(filter->QueryInterface(riid, ppint))) return S_OK;
    com::ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return E_NOINTERFACE;
    com::ComPtr<IPin> pin;
    // Starting from a failure lets the loop run, and is also the answer for a filter without pins.
    // The loop ends at the first pin that has the interface.
    HRESULT hr = E_NOINTERFACE;
    while (FAILED(hr) && pins->Next(1, &pin, nullptr) == S_OK) hr = pin->QueryInterface(riid, ppint);
    return hr;
}

// Holds one graph and builds capture chains in it. FindPin is the base of the other operations:
// RenderStream, FindInterface, ConnectFilters and PreviewFromCapture choose their pins through it,
// while Search follows existing connections. The v1 interface is a member object that forwards
// here, so both interfaces work on the same graph.
class CaptureGraphBuilder : public CUnknown, public ICaptureGraphBuilder2 {
public:
    explicit CaptureGraphBuilder(LPUNKNOWN pUnk) : CUnknown(TEXT("Capture graph builder"), pUnk), m_v1(this) {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_ICaptureGraphBuilder2))
            return GetInterface(static_cast<ICaptureGraphBuilder2*>(this), ppv);
        // The v1 methods have different signatures, so this interface comes from the member m_v1
        // and not from a cast of this object.
        if (IsEqualIID(riid, IID_ICaptureGraphBuilder))
            return GetInterface(static_cast<ICaptureGraphBuilder*>(&m_v1), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // The graph can be set only once and only before one exists. GetFiltergraph creates one on
    // demand, so a call to SetOutputFileName or RenderStream first makes this return E_UNEXPECTED.
    STDMETHODIMP SetFiltergraph(IGraphBuilder* pfg) override {
        CheckPointer(pfg, E_POINTER);
        if (m_graph) return E_UNEXPECTED;
        m_graph = pfg;
        return S_OK;
    }

    // Creates the graph at the first request and hands out that same graph from then on.
    STDMETHODIMP GetFiltergraph(IGraphBuilder** ppfg) override {
        CheckPointer(ppfg, E_POINTER);
        if (!m_graph) {
            HRESULT hr = FilterGraph::Create(nullptr, IID_IGraphBuilder, reinterpret_cast<void**>(&m_graph));
            if (FAILED(hr)) return hr;
        }
        *ppfg = m_graph;
        // This reference is the caller's to release; the builder keeps its own in m_graph.
        m_graph->AddRef();
        return S_OK;
    }

    // Builds the writing end of the graph for a file type. For AVI the result is a multiplexer in
    // ppf and a separate file writer in ppSink; for other types a single filter plays both parts.
    // Each step runs only if the one before succeeded, and the outputs stay null unless the whole
    // chain did.
    STDMETHODIMP SetOutputFileName(const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf,
                                   IFileSinkFilter** ppSink) override {
        CheckPointer(pType, E_POINTER);
        CheckPointer(lpstrFile, E_POINTER);
        CheckPointer(ppf, E_POINTER);
        *ppf = nullptr;
        if (ppSink) *ppSink = nullptr;
        com::ComPtr<IGraphBuilder> graph;
        HRESULT hr = GetFiltergraph(&graph);
        if (FAILED(hr)) return hr;
        com::ComPtr<IBaseFilter> mux;
        com::ComPtr<IFileSinkFilter> sink;
        if (IsEqualGUID(*pType, MEDIASUBTYPE_Avi)) {
            // The AVI multiplexer writes through the file writer.
            com::ComPtr<IBaseFilter> writer;
            hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&mux));
            if (SUCCEEDED(hr)) hr = graph->AddFilter(mux, u"Mux");
            if (SUCCEEDED(hr))
                hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&writer));
            if (SUCCEEDED(hr)) hr = writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
            if (SUCCEEDED(hr)) hr = sink->SetFileName(lpstrFile, nullptr);
            if (SUCCEEDED(hr)) hr = graph->AddFilter(writer, u"File Writer");
            // Both filters are in the graph by now, which IGraphBuilder::Connect requires of the
            // owners of the pins it joins.
            if (SUCCEEDED(hr)) hr = ConnectFilters(graph, mux, writer);
        } else {
            // A type that is neither the AVI nor the ASF subtype is taken as the class id of the
            // filter to create, so callers can name their own writer. That filter must offer
            // IFileSinkFilter, or the call fails.
            const CLSID& clsid = IsEqualGUID(*pType, MEDIASUBTYPE_Asf) ? CLSID_WMAsfWriter : *pType;
            hr =
                CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&mux));
            if (SUCCEEDED(hr)) hr = mux->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
            if (SUCCEEDED(hr)) hr = sink->SetFileName(lpstrFile, nullptr);
            if (SUCCEEDED(hr)) hr = graph->AddFilter(mux, u"Mux");
        }
        if (FAILED(hr)) return hr;
        *ppf = mux.Detach();
        // The sink is optional. When the caller did not ask for it, the local pointer releases its
        // reference on return.
        if (ppSink) *ppSink = sink.Detach();
        return S_OK;
    }

    // Searches in one of two ways. With a pin category it starts at a matching output pin and goes
    // downstream. With a null category or one of the two LOOK constants it asks the filter and its
    // pins, then upstream, then downstream, leaving out what the constant excludes.
    // LOOK_UPSTREAM_ONLY, for example, skips pf itself as well as everything after it.
    STDMETHODIMP FindInterface(const GUID* pCategory, const GUID* pType, IBaseFilter* pf, REFIID riid,
                               void** ppint) override {
        CheckPointer(pf, E_POINTER);
        CheckPointer(ppint, E_POINTER);
        *ppint = nullptr;
        bool upOnly = pCategory && IsEqualGUID(*pCategory, LOOK_UPSTREAM_ONLY);
        bool downOnly = pCategory && IsEqualGUID(*pCategory, LOOK_DOWNSTREAM_ONLY);
        if (pCategory && !upOnly && !downOnly) {
            // A pin category: the interface of the matching output pin, or downstream of it.
            com::ComPtr<IPin> pin;
            // Connected pins are accepted here, since the downstream search below needs a
            // connection to follow. E_FAIL tells that no such pin exists, while E_NOINTERFACE
            // tells that the pin was found but nothing from there on has the interface.
            if (FAILED(FindPin(pf, PINDIR_OUTPUT, pCategory, pType, FALSE, 0, &pin))) return E_FAIL;
            HRESULT hr = pin->QueryInterface(riid, ppint);
            com::ComPtr<IPin> peer;
            if (FAILED(hr) && SUCCEEDED(pin->ConnectedTo(&peer))) {
                com::ComPtr<IBaseFilter> next;
                next.Attach(PinFilter(peer));
                // The neighbour itself has not been asked yet, so the search must include its
                // starting filter.
                if (next) hr = Search(next, riid, ppint, PINDIR_OUTPUT, true);
            }
            return SUCCEEDED(hr) ? S_OK : E_NOINTERFACE;
        }
        if (!upOnly && !downOnly && SUCCEEDED(QueryFilterAndPins(pf, riid, ppint))) return S_OK;
        // The start is left out because the line above has already asked it, or because the caller
        // wanted one side only.
        if (!downOnly && SUCCEEDED(Search(pf, riid, ppint, PINDIR_INPUT, false))) return S_OK;
        if (!upOnly && SUCCEEDED(Search(pf, riid, ppint, PINDIR_OUTPUT, false))) return S_OK;
        return E_NOINTERFACE;
    }

    // Connects source, optional compressor and optional renderer in that order. The variable out
    // carries the pin still to be connected: first the source's, then the compressor's output.
    // pSource may be a filter or a single pin, because FindPin accepts both.
    STDMETHODIMP RenderStream(const GUID* pCategory, const GUID* pType, IUnknown* pSource, IBaseFilter* pfCompressor,
                              IBaseFilter* pfRenderer) override {
        CheckPointer(pSource, E_POINTER);
        com::ComPtr<IGraphBuilder> graph;
        HRESULT hr = GetFiltergraph(&graph);
        if (FAILED(hr)) return hr;
        // Kept apart from hr so that the success code for a missing preview pin survives the later
        // steps, which overwrite hr.
        HRESULT result = S_OK;
        com::ComPtr<IPin> out;
        hr = FindPin(pSource, PINDIR_OUTPUT, pCategory, pType, TRUE, 0, &out);
        if (FAILED(hr) && pCategory && IsEqualGUID(*pCategory, PIN_CATEGORY_PREVIEW)) {
            // No preview pin: preview from the capture pin, through a tee when one is available.
            hr = PreviewFromCapture(graph, pSource, pType, &out);
            if (SUCCEEDED(hr)) result = VFW_S_NOPREVIEWPIN;
        }
        if (FAILED(hr)) return E_FAIL;
        if (pfCompressor) {
            com::ComPtr<IPin> in;
            hr = FindPin(pfCompressor, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &in);
            if (SUCCEEDED(hr)) hr = graph->Connect(out, in);
            // Gives up the source pin before the same variable receives the compressor's output.
            out.Release();
            // The output is looked up only after the input is connected, since filters commonly
            // offer output types only once their input type is known.
            if (SUCCEEDED(hr)) hr = FindPin(pfCompressor, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, &out);
        }
        if (SUCCEEDED(hr)) {
            if (pfRenderer) {
                // This is the answer when the renderer has no free input at all, and being a
                // failure it also starts the loop.
                hr = VFW_E_CANNOT_CONNECT;
                // Tries the free inputs one by one. With two free inputs, i = 0 tries the first, i
                // = 1 the second, and at i = 2 FindPin fails and the loop ends with the error of
                // the last attempt.
                for (int i = 0; FAILED(hr); ++i) {
                    com::ComPtr<IPin> in;
                    if (FAILED(FindPin(pfRenderer, PINDIR_INPUT, nullptr, nullptr, TRUE, i, &in))) break;
                    hr = graph->Connect(out, in);
                }
            } else {
                hr = graph->Render(out);
            }
        }
        // A failure outranks the stored code. Success can be VFW_S_NOPREVIEWPIN as well as S_OK,
        // so callers need SUCCEEDED and not a comparison with S_OK.
        return FAILED(hr) ? hr : result;
    }

    STDMETHODIMP ControlStream(const GUID*, const GUID*, IBaseFilter*, REFERENCE_TIME*, REFERENCE_TIME*, WORD,
                               WORD) override {
        return E_NOTIMPL;
    }

    // Creates the file, or empties an existing one, and gives it the requested length.
    STDMETHODIMP AllocCapFile(LPCOLESTR lpstr, DWORDLONG dwlSize) override {
        CheckPointer(lpstr, E_POINTER);
        std::string path = win32::WideToUtf8(lpstr);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file) return E_FAIL;
        // Writing one byte at the last position sets the length: for 1024 the byte goes to offset
        // 1023. Zero must be kept out, because the unsigned subtraction would wrap to a huge
        // offset; the file then just stays empty.
        if (dwlSize > 0) {
            file.seekp(static_cast<std::streamoff>(dwlSize - 1));
            file.put('\0');
        }
        return file ? S_OK : E_FAIL;
    }

    STDMETHODIMP CopyCaptureFile(LPOLESTR lpwstrOld, LPOLESTR lpwstrNew, int,
                                 IAMCopyCaptureFileProgress* pCallback) override {
        CheckPointer(lpwstrOld, E_POINTER);
        CheckPointer(lpwstrNew, E_POINTER);
        std::ifstream in(win32::WideToUtf8(lpwstrOld), std::ios::binary);
        std::ofstream out(win32::WideToUtf8(lpwstrNew), std::ios::binary | std::ios::trunc);
        if (!in || !out) return E_FAIL;
        out << in.rdbuf();
        // The callback is optional and gets one report, after the copying, with no steps in
        // between.
        if (pCallback) pCallback->Progress(100);
        return out ? S_OK : E_FAIL;
    }

    // Returns the pin with zero-based number num among those that match, with a reference for the
    // caller. The number counts matching pins only, so with fUnconnected set it shifts as pins
    // become connected.
    STDMETHODIMP FindPin(IUnknown* pSource, PIN_DIRECTION pindir, const GUID* pCategory, const GUID* pType,
                         BOOL fUnconnected, int num, IPin** ppPin) override {
        CheckPointer(pSource, E_POINTER);
        CheckPointer(ppPin, E_POINTER);
        *ppPin = nullptr;
        com::ComPtr<IPin> pin;
        if (SUCCEEDED(pSource->QueryInterface(IID_IPin, reinterpret_cast<void**>(&pin)))) {
            // A pin given as the source is the only candidate, so it must pass the same tests and
            // num must be 0.
            if (num != 0 || !PinMatches(pin, pindir, pCategory, pType, fUnconnected)) return E_FAIL;
            *ppPin = pin.Detach();
            return S_OK;
        }
        com::ComPtr<IBaseFilter> filter;
        if (FAILED(pSource->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)))) return E_NOINTERFACE;
        com::ComPtr<IEnumPins> pins;
        HRESULT hr = filter->EnumPins(&pins);
        if (FAILED(hr)) return hr;
        int index = 0;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            // The index moves only when the pin matches, because the right side of && is not
            // evaluated otherwise. For pins out, in, out and a request for output number 1, the
            // input is not counted and the third pin is returned.
            if (PinMatches(pin, pindir, pCategory, pType, fUnconnected) && index++ == num) {
                *ppPin = pin.Detach();
                return S_OK;
            }
        }
        return E_FAIL;
    }

private:
    // Breadth-first through the filters connected on one side.
    HRESULT Search(IBaseFilter* start, REFIID riid, void** ppint, PIN_DIRECTION side, bool includeStart) {
        std::deque<com::ComPtr<IBaseFilter>> queue;
        // Remembers the filters already asked, so one that is reached by two branches is handled
        // once. If the start feeds B and C and both feed D, D is queued twice and dropped the
        // second time.
        std::set<IBaseFilter*> seen{start};
        if (includeStart) queue.emplace_back(start);
        else
            for (auto& f : Neighbours(start, side)) queue.push_back(std::move(f));
        HRESULT hr = E_NOINTERFACE;
        while (!queue.empty() && FAILED(hr)) {
            com::ComPtr<IBaseFilter> f = std::move(queue.front());
            queue.pop_front();
            // The start is in the set from the beginning, so without the exception a search that
            // includes it would skip it at once.
            if (seen.count(f.Get()) && f.Get() != start) continue;
            seen.insert(f.Get());
            hr = QueryFilterAndPins(f, riid, ppint);
            if (FAILED(hr))
                for (auto& n : Neighbours(f, side)) queue.push_back(std::move(n));
        }
        return hr;
    }

    // Joins the first free output of one filter to the first free input of the other, whatever
    // their categories or types.
    HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
        com::ComPtr<IPin> out, in;
        HRESULT hr = FindPin(from, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, &out);
        if (SUCCEEDED(hr)) hr = FindPin(to, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &in);
        if (SUCCEEDED(hr)) hr = graph->Connect(out, in);
        return hr;
    }

    // Finds a pin that can feed a preview when the source has none of its own. There are three
    // outcomes: a free output of the filter already behind the capture pin, an output of a newly
    // inserted tee, or the capture pin itself when no tee can be created.
    HRESULT PreviewFromCapture(IGraphBuilder* graph, IUnknown* pSource, const GUID* pType, IPin** out) {
        com::ComPtr<IPin> capture;
        // The capture pin may already be connected, which is the case handled first below, so free
        // pins are not demanded.
        HRESULT hr = FindPin(pSource, PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, pType, FALSE, 0, &capture);
        if (FAILED(hr)) return hr;
        com::ComPtr<IPin> peer;
        com::ComPtr<IBaseFilter> tee;
        if (SUCCEEDED(capture->ConnectedTo(&peer))) {
            // Already teed: use the tee's free output.
            tee.Attach(PinFilter(peer));
            if (!tee) return E_FAIL;
            return FindPin(tee, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, out);
        }
        if (SUCCEEDED(CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                       reinterpret_cast<void**>(&tee)))) {
            com::ComPtr<IPin> teeIn;
            hr = graph->AddFilter(tee, u"Smart Tee");
            if (SUCCEEDED(hr)) hr = FindPin(tee, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &teeIn);
            if (SUCCEEDED(hr)) hr = graph->Connect(capture, teeIn);
            // Number 1 is the second free output of the new tee.
            if (SUCCEEDED(hr)) hr = FindPin(tee, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 1, out);
            if (FAILED(hr)) hr = FindPin(tee, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, out);
            return hr;
        }
        *out = capture.Detach();
        return S_OK;
    }

    // The older interface: the same operations without the media type argument.
    class V1 : public ICaptureGraphBuilder {
    public:
        explicit V1(CaptureGraphBuilder* owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            // Identity and reference counts go to the owner's controlling unknown, so a client can
            // move between the v1 and v2 interfaces and still hold one object, also when it is
            // aggregated.
            return m_owner->GetOwner()->QueryInterface(riid, ppv);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return m_owner->GetOwner()->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_owner->GetOwner()->Release(); }
        STDMETHODIMP SetFiltergraph(IGraphBuilder* pfg) override { return m_owner->SetFiltergraph(pfg); }
        STDMETHODIMP GetFiltergraph(IGraphBuilder** ppfg) override { return m_owner->GetFiltergraph(ppfg); }
        STDMETHODIMP SetOutputFileName(const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf,
                                       IFileSinkFilter** ppSink) override {
            return m_owner->SetOutputFileName(pType, lpstrFile, ppf, ppSink);
        }
        STDMETHODIMP FindInterface(const GUID* pCategory, IBaseFilter* pf, REFIID riid, void** ppint) override {
            // The null stands for the type argument that v1 lacks, so pins of every major type
            // qualify.
            return m_owner->FindInterface(pCategory, nullptr, pf, riid, ppint);
        }
        STDMETHODIMP RenderStream(const GUID* pCategory, IUnknown* pSource, IBaseFilter* pfCompressor,
                                  IBaseFilter* pfRenderer) override {
            return m_owner->RenderStream(pCategory, nullptr, pSource, pfCompressor, pfRenderer);
        }
        STDMETHODIMP ControlStream(const GUID* pCategory, IBaseFilter* pFilter, REFERENCE_TIME* pstart,
                                   REFERENCE_TIME* pstop, WORD wStartCookie, WORD wStopCookie) override {
            return m_owner->ControlStream(pCategory, nullptr, pFilter, pstart, pstop, wStartCookie, wStopCookie);
        }
        STDMETHODIMP AllocCapFile(LPCOLESTR lpstr, DWORDLONG dwlSize) override {
            return m_owner->AllocCapFile(lpstr, dwlSize);
        }
        STDMETHODIMP CopyCaptureFile(LPOLESTR lpwstrOld, LPOLESTR lpwstrNew, int fAllowEscAbort,
                                     IAMCopyCaptureFileProgress* pCallback) override {
            return m_owner->CopyCaptureFile(lpwstrOld, lpwstrNew, fAllowEscAbort, pCallback);
        }

    private:
        // Not counted: this object is a member of its owner and lives exactly as long, and a
        // counted reference would keep the owner alive for ever.
        CaptureGraphBuilder* m_owner;
    };

    // Empty until SetFiltergraph or GetFiltergraph fills it, and not replaced after that.
    com::ComPtr<IGraphBuilder> m_graph;
    V1 m_v1;
};

}  // namespace

HRESULT CreateCaptureGraphBuilder(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    auto* object = new CaptureGraphBuilder(pUnkOuter);
    // The count starts at zero, so this temporary reference keeps the object alive during the
    // query; the release below destroys it if the query failed.
    object->NonDelegatingAddRef();
    HRESULT hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

}  // namespace dshow::detail
