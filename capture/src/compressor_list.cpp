// The compressor lists: one pass over a compressor category, names filtered, entries kept
// with their monikers.
#include "capture/compressor_list.h"

#include <cstddef>
#include <vector>
#include "user/user.h"

// Builds lists of the video and audio compressors installed on Windows, as entries that own their
// COM monikers. Each list walks its DirectShow category in its constructor: a moniker goes
// straight into a new entry, the friendly name is read, and an entry whose name is excluded is
// deleted again. Surviving audio entries also have their filter opened to collect its output
// formats. COM must be initialised on the calling thread first, because a failed enumeration
// leaves the list empty and reports no error. Lookups then go by index, whole name or part of a
// name.
CVideoCodecList* g_videoCodecList = nullptr;
CAudioCodecList* g_audioCodecList = nullptr;

namespace {

// Compressors the suite does not offer, by a text their upper-cased name contains.
const char* const kExcludedVideo[] = {
    "DMO",          "INDEO",
    "GOMOTION",     "VXIS",
    "LIGOS",        "INTEL",
    "DECOMPRESSOR", "WAVE",
    "FFVFW",        "SOFTLAB",
    "TECHSMITH",    "ATI",
    "AUTODESK",     "PCLEPI",
    "WRAPPER",      "VFAPI",
    "VIRTUAL",      "DVSOFT",
    "LOGITECH",     "TRUEMOTION",
    "NOGATECH",     "MICROSOFT MPEG-4 VIDEO CODEC V3",
    "H.261",        "H.263",
    " RLE",         "TOSHIBA",
    "DECODER",      "LOSSLESS",
    "SCREEN",       "VP7",
    "FFYUV",        "DV ",
    "BLOX",         "YUV",
    "I420",
};
const char* const kExcludedAudio[] = {
    "DMO", "INDEO", "IAC2", "VORBIS", "LERNOUT", "ACELP", "WINDOWS", "MSN", "DSP", "G.",
};

// Matches anywhere in the name, inside words too, so spaces in a table text count: " RLE" hits
// "Microsoft RLE" but not a name that begins with RLE. Table texts must be upper case, since only
// the name is converted.
template <size_t N>
BOOL ContainsAny(const CString& friendlyName, const char* const (&texts)[N]) {
    CString upper = friendlyName;
    upper.MakeUpper();
    for (const char* text : texts)
        if (upper.Find(text) >= 0) return TRUE;
    return FALSE;
}

// Keeps a long enumeration (every compressor's module may load) from freezing the window.
void DispatchOnePendingMessage() {
    // Handles at most one message per call. A handler dispatched from here runs inside a list's
    // constructor, while that list is still partly filled.
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// FALSE means the property bag could not be opened. A bag without a usable string still gives TRUE
// and leaves the name untouched, which for a new entry is empty: the video filter drops such an
// entry, the audio filter keeps it.
BOOL ReadFriendlyName(IMoniker* moniker, CString* name) {
    IPropertyBag* bag = nullptr;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))) || !bag)
        return FALSE;
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal)
        *name = CString(value.bstrVal);
    // Frees the BSTR, so it has to follow the copy into the CString.
    VariantClear(&value);
    bag->Release();
    return TRUE;
}

// Calls visit(moniker) for each device of the category; visit takes the reference.
template <class Visit>
void EnumerateCategory(REFCLSID category, Visit visit) {
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices))) ||
        !devices)
        return;
    IEnumMoniker* monikers = nullptr;
    // Compared with S_OK rather than tested with SUCCEEDED: an empty category answers S_FALSE, a
    // success code, and supplies no enumerator.
    if (devices->CreateClassEnumerator(category, &monikers, 0) == S_OK && monikers) {
        IMoniker* moniker = nullptr;
        while (monikers->Next(1, &moniker, nullptr) == S_OK && moniker) {
            visit(moniker);
            // The reference now belongs to visit, so the pointer is cleared here and not released.
            moniker = nullptr;
        }
        monikers->Release();
    }
    devices->Release();
}

// The capabilities of every output pin with IAMStreamConfig, in pin and index order.
void ReadOutputFormats(CAudioCodecEntry* entry) {
    // Binding creates the compressor's filter, which is costly, so the audio list does it only
    // after the name has passed. A failure at any step leaves the entry listed with fewer formats
    // or none.
    IBaseFilter* filter = nullptr;
    if (FAILED(entry->m_pMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter))) ||
        !filter)
        return;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(filter->EnumPins(&pins)) && pins) {
        IPin* pin = nullptr;
        while (pins->Next(1, &pin, nullptr) == S_OK && pin) {
            PIN_DIRECTION direction;
            IAMStreamConfig* config = nullptr;
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
                SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config))) && config) {
                int count = 0, size = 0;
                if (SUCCEEDED(config->GetNumberOfCapabilities(&count, &size))) {
                    // The caps structure is the compressor's to size; give it room for either kind.
                    std::vector<BYTE> caps(static_cast<size_t>(size > 0 ? size : 0) + 256);
                    // The caps buffer is overwritten on each turn and its contents are dropped.
                    // The media type that GetStreamCaps allocates is what is kept, and the
                    // CAudioFormatItem takes over freeing it.
                    for (int i = 0; i < count; ++i) {
                        AM_MEDIA_TYPE* type = nullptr;
                        if (SUCCEEDED(config->GetStreamCaps(i, &type, caps.data())) && type)
                            entry->m_formats.Add(new CAudioFormatItem(type));
                    }
                }
                config->Release();
            }
            pin->Release();
            pin = nullptr;
        }
        pins->Release();
    }
    filter->Release();
}

// Two passes, so a whole-name match beats an earlier partial one: searching "mp3" in {"Fast MP3",
// "MP3"} returns 1, while "fast" returns 0. Both passes ignore case. The empty name is refused
// first because it would equal an unnamed entry.
template <class List>
int FindEntryByName(const List& list, const CString& name) {
    if (name.IsEmpty()) return -1;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetEntry(i)->m_name.CompareNoCase(name) == 0) return i;
    CString wanted = name;
    wanted.MakeUpper();
    for (int i = 0; i < list.GetCount(); ++i) {
        CString upper = list.GetEntry(i)->m_name;
        upper.MakeUpper();
        if (upper.Find(wanted) >= 0) return i;
    }
    return -1;
}

// Case-sensitive and whole-name, unlike FindEntryByName. With duplicate names the first index is
// returned.
template <class List>
int IndexOfName(const List& list, const CString& name) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetEntry(i)->m_name.Compare(name) == 0) return i;
    return -1;
}

}  // namespace

// A video compressor without a name counts as excluded; the audio test has no such rule.
BOOL IsExcludedVideoCompressor(const CString& friendlyName) {
    return friendlyName.IsEmpty() || ContainsAny(friendlyName, kExcludedVideo);
}

BOOL IsExcludedAudioCompressor(const CString& friendlyName) { return ContainsAny(friendlyName, kExcludedAudio); }

// ---- video ----

CVideoCodecEntry::CVideoCodecEntry(IMoniker* moniker) : m_pMoniker(moniker) {}

// Releases the reference handed over by the enumeration, so deleting a rejected entry is all the
// list constructor has to do.
CVideoCodecEntry::~CVideoCodecEntry() {
    if (m_pMoniker) m_pMoniker->Release();
}

CVideoCodecList::CVideoCodecList() {
    EnumerateCategory(CLSID_VideoCompressorCategory, [this](IMoniker* moniker) {
        auto* entry = new CVideoCodecEntry(moniker);
        if (!ReadFriendlyName(moniker, &entry->m_name)) {
            delete entry;
            return;
        }
        DispatchOnePendingMessage();
        if (IsExcludedVideoCompressor(entry->m_name)) {
            delete entry;
            return;
        }
        m_entries.Add(entry);
    });
}

CVideoCodecList::~CVideoCodecList() {
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) delete static_cast<CVideoCodecEntry*>(m_entries[i]);
    m_entries.RemoveAll();
}

// The list keeps ownership of the returned entry, which is valid until the list is destroyed.
CVideoCodecEntry* CVideoCodecList::GetEntry(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return static_cast<CVideoCodecEntry*>(m_entries[index]);
}

int CVideoCodecList::FindByName(CString name) const { return FindEntryByName(*this, name); }
int CVideoCodecList::IndexOf(CString name) const { return IndexOfName(*this, name); }

// ---- audio ----

CAudioFormatItem::CAudioFormatItem(AM_MEDIA_TYPE* mediaType) : m_pMediaType(mediaType) {}

CAudioFormatItem::~CAudioFormatItem() {
    if (!m_pMediaType) return;
    // The format block and pUnk go first, because both are reached through the structure freed
    // last.
    if (m_pMediaType->cbFormat != 0) CoTaskMemFree(m_pMediaType->pbFormat);
    if (m_pMediaType->pUnk) m_pMediaType->pUnk->Release();
    CoTaskMemFree(m_pMediaType);
}

// The limit is the offset of cbSize, 16 bytes, so a plain PCM block without that field is
// accepted. Callers must therefore not read cbSize through this pointer without checking cbFormat.
const WAVEFORMATEX* CAudioFormatItem::Format() const {
    // A format block too short for a WAVEFORMATEX is read as none.
    if (!m_pMediaType || !m_pMediaType->pbFormat || m_pMediaType->cbFormat < offsetof(WAVEFORMATEX, cbSize))
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(m_pMediaType->pbFormat);
}

// With no readable format the WORD getters return 0xFFFF and the int getters -1, so 0 remains a
// value the format itself reported.
WORD CAudioFormatItem::GetChannels() const { return Format() ? Format()->nChannels : 0xFFFF; }
int CAudioFormatItem::GetSamplesPerSec() const { return Format() ? static_cast<int>(Format()->nSamplesPerSec) : -1; }
int CAudioFormatItem::GetAvgBytesPerSec() const { return Format() ? static_cast<int>(Format()->nAvgBytesPerSec) : -1; }
WORD CAudioFormatItem::GetBitsPerSample() const { return Format() ? Format()->wBitsPerSample : 0xFFFF; }

CAudioCodecEntry::CAudioCodecEntry(IMoniker* moniker) : m_pMoniker(moniker) {}

// The entry owns its format items as well as its moniker reference.
CAudioCodecEntry::~CAudioCodecEntry() {
    for (INT_PTR i = 0; i < m_formats.GetSize(); ++i) delete static_cast<CAudioFormatItem*>(m_formats[i]);
    m_formats.RemoveAll();
    if (m_pMoniker) m_pMoniker->Release();
}

CAudioCodecList::CAudioCodecList() {
    EnumerateCategory(CLSID_AudioCompressorCategory, [this](IMoniker* moniker) {
        auto* entry = new CAudioCodecEntry(moniker);
        if (!ReadFriendlyName(moniker, &entry->m_name)) {
            delete entry;
            return;
        }
        DispatchOnePendingMessage();
        if (IsExcludedAudioCompressor(entry->m_name)) {
            delete entry;
            return;
        }
        // The list owns the entry from here on, whatever ReadOutputFormats manages to read.
        m_entries.Add(entry);
        ReadOutputFormats(entry);
    });
}

CAudioCodecList::~CAudioCodecList() {
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) delete static_cast<CAudioCodecEntry*>(m_entries[i]);
    m_entries.RemoveAll();
}

CAudioCodecEntry* CAudioCodecList::GetEntry(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return static_cast<CAudioCodecEntry*>(m_entries[index]);
}

int CAudioCodecList::FindByName(CString name) const { return FindEntryByName(*this, name); }
int CAudioCodecList::IndexOf(CString name) const { return IndexOfName(*this, name); }
