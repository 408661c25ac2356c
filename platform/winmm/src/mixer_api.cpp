// The mixer functions over the device table: handles, line and control queries,
// and control values with change notices to the windows that asked for them.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include "device_table.h"
#include "user/winuser.h"
#include "winmm/platform.h"

using namespace winmm::detail;

namespace {

// Shares ownership of the device, so a handle keeps working after a rescan drops that device from
// the list. The id is the mixer number at the time of opening.
struct OpenMixer {
    std::shared_ptr<MixerDevice> device;
    UINT id = 0;
    HWND window = nullptr;
};

// Guards g_handles and g_nextHandle. Resolve takes it for handle lookups and the mutex is not
// recursive, so it must not be held when Resolve is called.
std::mutex g_handleLock;
std::map<HMIXER, OpenMixer> g_handles;
// Only counts up, so the value of a closed handle is not soon given to a new one.
uintptr_t g_nextHandle = 0x4D580001;

// Cuts the text to fit and fills the rest of the field with zeros, so the result is terminated: a
// field of 16 bytes keeps 15 characters of a longer name. The size must be at least 1, since size
// - 1 is unsigned.
void CopyText(char* out, size_t size, const std::string& text) {
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    std::memset(out + n, 0, size - n);
}

// The device behind a mixer object, and its identifier.
MMRESULT Resolve(HMIXEROBJ object, DWORD flags, std::shared_ptr<MixerDevice>& device, UINT* mixerId) {
    // The top four bits say what kind of object the caller passed. Callers strip their own query
    // or callback bits first.
    const DWORD kind = flags & 0xF0000000u;
    if (kind == MIXER_OBJECTF_HMIXER) {
        std::lock_guard<std::mutex> guard(g_handleLock);
        auto it = g_handles.find(reinterpret_cast<HMIXER>(object));
        if (it == g_handles.end()) return MMSYSERR_INVALHANDLE;
        device = it->second.device;
        if (mixerId) *mixerId = it->second.id;
        return MMSYSERR_NOERROR;
    }
    // Uses the last list without rescanning, so device numbers keep their meaning between two
    // calls that count the devices.
    auto devices = Devices(false);
    const UINT number = static_cast<UINT>(reinterpret_cast<uintptr_t>(object));
    UINT id = number;
    // A wave-in number is first an index into waveIns, and the entry found there leads to the
    // mixer number.
    if (kind == MIXER_OBJECTF_WAVEIN) {
        if (number >= devices->waveIns.size()) return MMSYSERR_BADDEVICEID;
        id = devices->waveIns[number].mixerId;
        if (id == kNoMixer) return MMSYSERR_NODRIVER;
    } else if (kind != MIXER_OBJECTF_MIXER) {
        // Wave-out, MIDI and auxiliary devices have no mixer here.
        const DWORD device = kind & ~MIXER_OBJECTF_HANDLE;
        // Dropping the handle bit lets one range test cover device numbers and handles alike:
        // 0x90000000 (a wave-out handle) becomes 0x10000000 and gives MMSYSERR_NODRIVER, while
        // 0x60000000 lies past the auxiliary kind and gives MMSYSERR_INVALFLAG.
        return device >= MIXER_OBJECTF_WAVEOUT && device <= MIXER_OBJECTF_AUX ? MMSYSERR_NODRIVER : MMSYSERR_INVALFLAG;
    }
    if (id >= devices->mixers.size()) return MMSYSERR_BADDEVICEID;
    device = devices->mixers[id];
    if (mixerId) *mixerId = id;
    return MMSYSERR_NOERROR;
}

// Reverse of the wave-in lookup in Resolve. When several wave-in devices share a mixer the lowest
// number wins, and WAVE_MAPPER means that none belongs to it.
UINT WaveInIdOf(UINT mixerId) {
    auto devices = Devices(false);
    for (size_t i = 0; i < devices->waveIns.size(); ++i)
        if (devices->waveIns[i].mixerId == mixerId) return static_cast<UINT>(i);
    return WAVE_MAPPER;
}

// Describes destination d itself when s is negative, otherwise its source s. Both indexes must
// already be checked, as they are used here without a test. The whole structure is overwritten, so
// the caller's search fields must be read before the call; d and s are passed by value for that
// reason.
void FillLine(const MixerDevice& device, UINT mixerId, int d, int s, LPMIXERLINEA out) {
    const DestinationInfo& dest = device.topology().destinations[static_cast<size_t>(d)];
    const LineInfo& line = s < 0 ? dest.line : dest.sources[static_cast<size_t>(s)];
    // The caller's size is saved across the clearing and put back.
    const DWORD cb = out->cbStruct;
    std::memset(out, 0, sizeof(MIXERLINEA));
    out->cbStruct = cb;
    out->dwDestination = static_cast<DWORD>(d);
    out->dwSource = s < 0 ? 0 : static_cast<DWORD>(s);
    out->dwLineID = line.id;
    out->fdwLine = MIXERLINE_LINEF_ACTIVE | (s < 0 ? 0 : MIXERLINE_LINEF_SOURCE);
    out->dwComponentType = line.componentType;
    out->cChannels = line.channels;
    out->cConnections = s < 0 ? static_cast<DWORD>(dest.sources.size()) : 0;
    out->cControls = static_cast<DWORD>(line.controls.size());
    CopyText(out->szShortName, sizeof(out->szShortName), line.shortName);
    CopyText(out->szName, sizeof(out->szName), line.name);
    // Only destinations report a target; a source is given the undefined type whatever its
    // LineInfo holds.
    out->Target.dwType = s < 0 ? line.targetType : MIXERLINE_TARGETTYPE_UNDEFINED;
    if (out->Target.dwType == MIXERLINE_TARGETTYPE_WAVEIN) {
        const UINT wave = WaveInIdOf(mixerId);
        out->Target.dwDeviceID = wave;
        // Without a wave-in device to point at, the target falls back to undefined, which also
        // skips the block below that fills in its maker, product and name.
        if (wave == WAVE_MAPPER) out->Target.dwType = MIXERLINE_TARGETTYPE_UNDEFINED;
    }
    if (out->Target.dwType != MIXERLINE_TARGETTYPE_UNDEFINED) {
        out->Target.wMid = device.topology().mid;
        out->Target.wPid = device.topology().pid;
        CopyText(out->Target.szPname, sizeof(out->Target.szPname), device.topology().productName);
    }
}

// Writes a full MIXERCONTROLA whatever the caller's element size, which is why
// mixerGetLineControls refuses a smaller cbmxctrl. A control without the multiple flag reports 0
// items.
void FillControl(const ControlInfo& c, LPMIXERCONTROLA out) {
    std::memset(out, 0, sizeof(MIXERCONTROLA));
    out->cbStruct = sizeof(MIXERCONTROLA);
    out->dwControlID = c.id;
    out->dwControlType = c.type;
    out->fdwControl = c.flags;
    out->cMultipleItems = c.items();
    CopyText(out->szShortName, sizeof(out->szShortName), c.shortName);
    CopyText(out->szName, sizeof(out->szName), c.name);
    out->Bounds.lMinimum = c.minimum;
    out->Bounds.lMaximum = c.maximum;
    out->Metrics.cSteps = c.steps;
}

// Tells each handle opened with a window on this same device object, the one that made the change
// included. Matching is by object and not by number, so it relies on rescans keeping the object of
// an unchanged device.
void NotifyControlChange(const std::shared_ptr<MixerDevice>& device, DWORD controlId) {
    std::vector<std::pair<HMIXER, HWND>> targets;
    {
        std::lock_guard<std::mutex> guard(g_handleLock);
        for (const auto& [handle, open] : g_handles)
            if (open.device == device && open.window) targets.emplace_back(handle, open.window);
    }
    // Posted after the lock is released, from the copied list, so no window call is made while the
    // handle table is locked.
    for (const auto& [handle, window] : targets)
        PostMessage(window, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(handle), static_cast<LPARAM>(controlId));
}

// Checks a details block against its control; on success *channels is the channel
// count the caller's array holds.
MMRESULT CheckDetails(const MixerDevice& device, LPMIXERCONTROLDETAILS details, size_t elementSize,
                      const ControlInfo** control) {
    if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails) return MMSYSERR_INVALPARAM;
    const ControlInfo* c = device.control(details->dwControlID);
    if (!c) return MIXERR_INVALCONTROL;
    // A larger cbDetails is accepted, because the callers use it as the distance between elements
    // in the array.
    if (details->cbDetails < elementSize) return MMSYSERR_INVALPARAM;
    if (details->cChannels != 1 && details->cChannels != c->channels) return MMSYSERR_INVALPARAM;
    if (c->multiple() && details->cMultipleItems != c->items()) return MMSYSERR_INVALPARAM;
    *control = c;
    return MMSYSERR_NOERROR;
}

}  // namespace

// Counting the devices rescans them, so the numbers a program uses afterwards refer to the list
// made here.
UINT mixerGetNumDevs() { return static_cast<UINT>(Devices(true)->mixers.size()); }

MMRESULT mixerGetDevCaps(UINT_PTR uMxId, LPMIXERCAPSA pmxcaps, UINT cbmxcaps) {
    if (!pmxcaps) return MMSYSERR_INVALPARAM;
    std::shared_ptr<MixerDevice> device;
    HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(uMxId);
    MMRESULT r;
    {
        std::unique_lock<std::mutex> guard(g_handleLock);
        // The argument may be a handle or a device number and no flag says which, so a value found
        // in the handle table is taken as a handle and anything else as a number.
        const bool isHandle = g_handles.count(reinterpret_cast<HMIXER>(uMxId)) != 0;
        // Must be released before Resolve, which locks the same mutex. A handle closed in between
        // simply yields MMSYSERR_INVALHANDLE.
        guard.unlock();
        r = Resolve(object, isHandle ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER, device, nullptr);
    }
    if (r != MMSYSERR_NOERROR) return r;
    MIXERCAPSA caps;
    std::memset(&caps, 0, sizeof(caps));
    caps.wMid = device->topology().mid;
    caps.wPid = device->topology().pid;
    caps.vDriverVersion = 0x0100;
    CopyText(caps.szPname, sizeof(caps.szPname), device->topology().productName);
    caps.cDestinations = static_cast<DWORD>(device->topology().destinations.size());
    // A caller with a smaller structure gets only its leading bytes; a larger one is not written
    // past sizeof(MIXERCAPSA).
    std::memcpy(pmxcaps, &caps, std::min<size_t>(cbmxcaps, sizeof(caps)));
    return MMSYSERR_NOERROR;
}

// Clears *phmx before any other check, so the caller has a null handle after a later failure. Only
// window callbacks or none are accepted.
MMRESULT mixerOpen(HMIXER* phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR, DWORD fdwOpen) {
    if (!phmx) return MMSYSERR_INVALPARAM;
    *phmx = nullptr;
    const DWORD callback = fdwOpen & CALLBACK_TYPEMASK;
    if (callback != CALLBACK_NULL && callback != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
    std::shared_ptr<MixerDevice> device;
    UINT id = 0;
    // Runs before the handle lock is taken, since Resolve may need that lock itself. The callback
    // bits are removed so that only the object kind is left.
    const MMRESULT r =
        Resolve(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(uMxId)), fdwOpen & ~CALLBACK_TYPEMASK, device, &id);
    if (r != MMSYSERR_NOERROR) return r;
    std::lock_guard<std::mutex> guard(g_handleLock);
    HMIXER handle = reinterpret_cast<HMIXER>(g_nextHandle++);
    g_handles[handle] =
        OpenMixer{device, id, callback == CALLBACK_WINDOW ? reinterpret_cast<HWND>(dwCallback) : nullptr};
    *phmx = handle;
    return MMSYSERR_NOERROR;
}

// Erasing the entry gives up the handle's share of the device, which may be the last one if a
// rescan has dropped it. Closing the same handle twice gives MMSYSERR_INVALHANDLE.
MMRESULT mixerClose(HMIXER hmx) {
    std::lock_guard<std::mutex> guard(g_handleLock);
    return g_handles.erase(hmx) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// For a handle the answer is the number recorded by mixerOpen; for a wave-in number it is the
// mixer that serves it.
MMRESULT mixerGetID(HMIXEROBJ hmxobj, UINT* puMxId, DWORD fdwId) {
    if (!puMxId) return MMSYSERR_INVALPARAM;
    std::shared_ptr<MixerDevice> device;
    return Resolve(hmxobj, fdwId, device, puMxId);
}

// Turns each kind of query into a pair of indexes and leaves the filling to FillLine. The
// structure is both input and output, and on failure it is left untouched.
MMRESULT mixerGetLineInfo(HMIXEROBJ hmxobj, LPMIXERLINEA pmxl, DWORD fdwInfo) {
    if (!pmxl || pmxl->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
    std::shared_ptr<MixerDevice> device;
    UINT id = 0;
    const MMRESULT r = Resolve(hmxobj, fdwInfo & ~MIXER_GETLINEINFOF_QUERYMASK, device, &id);
    if (r != MMSYSERR_NOERROR) return r;
    const auto& dests = device->topology().destinations;
    switch (fdwInfo & MIXER_GETLINEINFOF_QUERYMASK) {
        case MIXER_GETLINEINFOF_DESTINATION:
            if (pmxl->dwDestination >= dests.size()) return MMSYSERR_INVALPARAM;
            FillLine(*device, id, static_cast<int>(pmxl->dwDestination), -1, pmxl);
            return MMSYSERR_NOERROR;
        case MIXER_GETLINEINFOF_SOURCE:
            // The destination is tested first, because its source list can only be indexed once
            // that number is known to be valid.
            if (pmxl->dwDestination >= dests.size() || pmxl->dwSource >= dests[pmxl->dwDestination].sources.size())
                return MMSYSERR_INVALPARAM;
            FillLine(*device, id, static_cast<int>(pmxl->dwDestination), static_cast<int>(pmxl->dwSource), pmxl);
            return MMSYSERR_NOERROR;
        case MIXER_GETLINEINFOF_LINEID: {
            int d = 0, s = 0;
            if (!device->line(pmxl->dwLineID, &d, &s)) return MIXERR_INVALLINE;
            FillLine(*device, id, d, s, pmxl);
            return MMSYSERR_NOERROR;
        }
        // The first match wins. Each destination is tried before its own sources, and all of those
        // before the next destination.
        case MIXER_GETLINEINFOF_COMPONENTTYPE:
            for (size_t d = 0; d < dests.size(); ++d) {
                if (dests[d].line.componentType == pmxl->dwComponentType) {
                    FillLine(*device, id, static_cast<int>(d), -1, pmxl);
                    return MMSYSERR_NOERROR;
                }
                for (size_t s = 0; s < dests[d].sources.size(); ++s)
                    if (dests[d].sources[s].componentType == pmxl->dwComponentType) {
                        FillLine(*device, id, static_cast<int>(d), static_cast<int>(s), pmxl);
                        return MMSYSERR_NOERROR;
                    }
            }
            return MIXERR_INVALLINE;
        // Only destinations are searched, as FillLine gives sources no target. Asking for the
        // undefined type finds nothing, otherwise it would match any destination without a target.
        case MIXER_GETLINEINFOF_TARGETTYPE:
            for (size_t d = 0; d < dests.size(); ++d)
                if (dests[d].line.targetType == pmxl->Target.dwType &&
                    pmxl->Target.dwType != MIXERLINE_TARGETTYPE_UNDEFINED) {
                    FillLine(*device, id, static_cast<int>(d), -1, pmxl);
                    return MMSYSERR_NOERROR;
                }
            return MIXERR_INVALLINE;
        default:
            return MMSYSERR_INVALFLAG;
    }
}

MMRESULT mixerGetLineControls(HMIXEROBJ hmxobj, LPMIXERLINECONTROLSA pmxlc, DWORD fdwControls) {
    if (!pmxlc || pmxlc->cbStruct < sizeof(MIXERLINECONTROLSA) || pmxlc->cbmxctrl < sizeof(MIXERCONTROLA) ||
        !pmxlc->pamxctrl)
        return MMSYSERR_INVALPARAM;
    std::shared_ptr<MixerDevice> device;
    const MMRESULT r = Resolve(hmxobj, fdwControls & ~MIXER_GETLINECONTROLSF_QUERYMASK, device, nullptr);
    if (r != MMSYSERR_NOERROR) return r;
    // Byte pointer, because the elements lie cbmxctrl apart, and that may be more than
    // sizeof(MIXERCONTROLA).
    auto* bytes = reinterpret_cast<BYTE*>(pmxlc->pamxctrl);
    switch (fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK) {
        case MIXER_GETLINECONTROLSF_ALL: {
            const LineInfo* line = device->line(pmxlc->dwLineID, nullptr, nullptr);
            // An unknown line is MIXERR_INVALLINE, whereas a known line with no controls fails the
            // next check with MMSYSERR_INVALPARAM.
            if (!line) return MIXERR_INVALLINE;
            // The caller's array must hold exactly the line's controls, as MIXERLINE.cControls told it.
            if (line->controls.empty() || pmxlc->cControls != line->controls.size()) return MMSYSERR_INVALPARAM;
            for (size_t i = 0; i < line->controls.size(); ++i)
                FillControl(line->controls[i], reinterpret_cast<LPMIXERCONTROLA>(bytes + i * pmxlc->cbmxctrl));
            return MMSYSERR_NOERROR;
        }
        case MIXER_GETLINECONTROLSF_ONEBYID: {
            const ControlInfo* c = device->control(pmxlc->dwControlID);
            if (!c) return MIXERR_INVALCONTROL;
            // The owning line is handed back too, since the caller may know only the control's id.
            pmxlc->dwLineID = c->lineId;
            FillControl(*c, pmxlc->pamxctrl);
            return MMSYSERR_NOERROR;
        }
        case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
            const LineInfo* line = device->line(pmxlc->dwLineID, nullptr, nullptr);
            if (!line) return MIXERR_INVALLINE;
            // When a line has several controls of the type, the first in the line's order is
            // returned.
            for (const ControlInfo& c : line->controls)
                if (c.type == pmxlc->dwControlType) {
                    FillControl(c, pmxlc->pamxctrl);
                    return MMSYSERR_NOERROR;
                }
            return MIXERR_INVALCONTROL;
        }
        default:
            return MMSYSERR_INVALFLAG;
    }
}

MMRESULT mixerGetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
    std::shared_ptr<MixerDevice> device;
    MMRESULT r = Resolve(hmxobj, fdwDetails & ~MIXER_GETCONTROLDETAILSF_QUERYMASK, device, nullptr);
    if (r != MMSYSERR_NOERROR) return r;
    const DWORD query = fdwDetails & MIXER_GETCONTROLDETAILSF_QUERYMASK;
    const ControlInfo* c = nullptr;
    if (query == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        r = CheckDetails(*device, pmxcd, sizeof(MIXERCONTROLDETAILS_LISTTEXTA), &c);
        if (r != MMSYSERR_NOERROR) return r;
        if (!c->multiple()) return MMSYSERR_INVALPARAM;
        if (c->listTextRefused) return MMSYSERR_NOTSUPPORTED;
        // A uniform control writes its item texts once even if the caller passed more channels,
        // unlike the value query below, which fills every channel asked for.
        const DWORD channels = c->uniform() ? 1 : pmxcd->cChannels;
        auto* bytes = reinterpret_cast<BYTE*>(pmxcd->paDetails);
        for (DWORD ch = 0; ch < channels; ++ch)
            for (size_t i = 0; i < c->itemNames.size(); ++i) {
                // Entries run channel by channel: with 3 items, item 2 of channel 1 is entry 1 * 3
                // + 2 = 5, found 5 * cbDetails bytes into the array.
                auto* item = reinterpret_cast<LPMIXERCONTROLDETAILS_LISTTEXTA>(bytes + (ch * c->itemNames.size() + i) *
                                                                                           pmxcd->cbDetails);
                // For an item backed by a source these are that source's line id and component
                // type; an extra item carries 0xFFFFFFFF and the undefined source type from
                // Finalize.
                item->dwParam1 = c->itemLineIds[i];
                item->dwParam2 = c->itemTypes[i];
                CopyText(item->szName, sizeof(item->szName), c->itemNames[i]);
            }
        return MMSYSERR_NOERROR;
    }
    if (query != MIXER_GETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
    r = CheckDetails(*device, pmxcd, sizeof(LONG), &c);
    if (r != MMSYSERR_NOERROR) return r;
    std::vector<LONG> values;
    if (!device->Read(*c, values)) return MMSYSERR_ERROR;
    const size_t items = c->multiple() ? c->itemNames.size() : 1;
    // Channels held by the device, which can differ from the number asked for: a uniform control
    // stores a single set of items.
    const size_t stored = c->uniform() ? 1 : c->channels;
    auto* bytes = reinterpret_cast<BYTE*>(pmxcd->paDetails);
    for (DWORD ch = 0; ch < pmxcd->cChannels; ++ch)
        for (size_t i = 0; i < items; ++i) {
            LONG v;
            // Three cases: one channel asked of several stored gives the maximum, so stored values
            // 100 and 300 read as 300; a uniform control repeats its one set for each channel
            // asked for; otherwise channels map one to one.
            if (pmxcd->cChannels == 1 && stored > 1) {
                // One value for a control with several channels: the loudest of them.
                v = values[i];
                for (size_t k = 1; k < stored; ++k) v = std::max(v, values[k * items + i]);
            } else {
                v = values[(stored == 1 ? 0 : ch) * items + i];
            }
            // Copied as bytes because cbDetails is the caller's choice and need not keep a LONG
            // aligned.
            std::memcpy(bytes + (ch * items + i) * pmxcd->cbDetails, &v, sizeof(v));
        }
    return MMSYSERR_NOERROR;
}

// Builds the complete set of stored values from the caller's array, checks it, and only then
// writes it to the device and notifies.
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
    std::shared_ptr<MixerDevice> device;
    MMRESULT r = Resolve(hmxobj, fdwDetails & ~MIXER_SETCONTROLDETAILSF_QUERYMASK, device, nullptr);
    if (r != MMSYSERR_NOERROR) return r;
    if ((fdwDetails & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE)
        return MMSYSERR_NOTSUPPORTED;
    const ControlInfo* c = nullptr;
    r = CheckDetails(*device, pmxcd, sizeof(LONG), &c);
    if (r != MMSYSERR_NOERROR) return r;
    const size_t items = c->multiple() ? c->itemNames.size() : 1;
    const size_t stored = c->uniform() ? 1 : c->channels;
    const auto* bytes = reinterpret_cast<const BYTE*>(pmxcd->paDetails);
    const bool boolean = (c->type & MIXERCONTROL_CT_UNITS_MASK) == MIXERCONTROL_CT_UNITS_BOOLEAN;
    // Sized by what the device stores and not by what the caller passed, as
    // MemoryMixerDevice::Write refuses any other count.
    std::vector<LONG> values(stored * items);
    for (size_t ch = 0; ch < stored; ++ch)
        for (size_t i = 0; i < items; ++i) {
            // A single channel from the caller is copied to each stored channel. A uniform control
            // given two channels uses only the first, because stored is 1.
            const size_t from = (pmxcd->cChannels == 1 ? 0 : ch) * items + i;
            LONG v;
            std::memcpy(&v, bytes + from * pmxcd->cbDetails, sizeof(v));
            // Any nonzero boolean becomes 1, which the single-select count below depends on.
            // Unsigned controls are clamped as DWORD, so -1 counts as 0xFFFFFFFF and ends at the
            // maximum; compared as signed it would end at the minimum. Both clamps need minimum <=
            // maximum.
            if (boolean) v = v ? 1 : 0;
            else if ((c->type & MIXERCONTROL_CT_UNITS_MASK) == MIXERCONTROL_CT_UNITS_UNSIGNED)
                v = static_cast<LONG>(std::clamp<DWORD>(static_cast<DWORD>(v), static_cast<DWORD>(c->minimum),
                                                        static_cast<DWORD>(c->maximum)));
            else v = std::clamp(v, c->minimum, c->maximum);
            values[ch * items + i] = v;
        }
    // A single-select list records from exactly one source.
    if ((c->type & (MIXERCONTROL_CT_CLASS_MASK | MIXERCONTROL_CT_SUBCLASS_MASK)) ==
        (MIXERCONTROL_CT_CLASS_LIST | MIXERCONTROL_CT_SC_LIST_SINGLE))
        for (size_t ch = 0; ch < stored; ++ch)
            if (std::count(values.begin() + ch * items, values.begin() + (ch + 1) * items, 1) != 1)
                return MIXERR_INVALVALUE;
    // A refused selection has already returned, so the device keeps its old values in that case.
    if (!device->Write(*c, values)) return MMSYSERR_ERROR;
    // Sent after each successful write, even when the values did not change.
    NotifyControlChange(device, c->id);
    return MMSYSERR_NOERROR;
}

// Forgetting first is what makes this a reset: a plain rescan would keep the mixer objects whose
// identity is unchanged. Handles already open still hold their old objects.
void MixerResetDevices() {
    ForgetDevices();
    Devices(true);
}

UINT MixerOpenHandleCount() {
    std::lock_guard<std::mutex> guard(g_handleLock);
    return static_cast<UINT>(g_handles.size());
}
