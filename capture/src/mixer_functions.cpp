// The mixer functions under the sound-card manager: lines by component-type name,
// mute and volume controls, and the choice of the recording source.
#include <cstring>
#include <vector>
#include "capture/sound_card_manager.h"

namespace {

// The mixer calls below take a general object handle. The cast is right only together with
// MIXER_OBJECTF_HMIXER, which tells the call that the value is an open mixer handle and not a
// device id.
HMIXEROBJ Object(HMIXER h) { return reinterpret_cast<HMIXEROBJ>(h); }

// out must have room for kMixerNameChars bytes. strncpy writes no terminator when the text fills
// its limit, so the last byte is set by hand and a longer text is cut to kMixerNameChars - 1
// characters.
void CopyName(char* out, const char* text) {
    std::strncpy(out, text, kMixerNameChars - 1);
    out[kMixerNameChars - 1] = 0;
}

// On failure *count is left as it was, so callers start it at 0. An open handle may stand in for
// the device id here, hence the cast to UINT_PTR.
BOOL DestinationCount(HMIXER h, DWORD* count) {
    MIXERCAPS caps{};
    if (mixerGetDevCaps(reinterpret_cast<UINT_PTR>(h), &caps, sizeof(caps)) != MMSYSERR_NOERROR) return FALSE;
    *count = caps.cDestinations;
    return TRUE;
}

// Fetches a single control of the given type on a line, and fails when the line has none. On
// success the caller gets the control id that the value calls need, plus its bounds and item
// count.
BOOL ControlOfType(HMIXER h, DWORD lineId, DWORD type, MIXERCONTROL* control) {
    std::memset(control, 0, sizeof(*control));
    MIXERLINECONTROLS lc{};
    lc.cbStruct = sizeof(lc);
    lc.dwLineID = lineId;
    lc.dwControlType = type;
    // A query by type returns one control, so the count is 1 and pamxctrl needs room for just one
    // structure.
    lc.cControls = 1;
    lc.cbmxctrl = sizeof(MIXERCONTROL);
    lc.pamxctrl = control;
    return mixerGetLineControls(Object(h), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
           MMSYSERR_NOERROR;
}

// Reads one LONG, which suits switches such as mute. cMultipleItems stays 0 from the initialiser
// because such a control is not a list.
BOOL ReadValue(HMIXER h, const MIXERCONTROL& control, LONG* value) {
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = control.dwControlID;
    // One channel means the control is treated as uniform: a stereo control is read as a single
    // value rather than as left and right.
    d.cChannels = 1;
    d.cbDetails = sizeof(LONG);
    d.paDetails = value;
    return mixerGetControlDetails(Object(h), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

// The counterpart of ReadValue: with cChannels at 1 the one value is applied to all channels of
// the control. paDetails points at the by-value parameter, which lives until the call returns.
BOOL WriteValue(HMIXER h, const MIXERCONTROL& control, LONG value) {
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = control.dwControlID;
    d.cChannels = 1;
    d.cbDetails = sizeof(LONG);
    d.paDetails = &value;
    return mixerSetControlDetails(Object(h), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

// Source numbers count from 0 within one destination, so both numbers are needed to name a line.
// The structure is cleared first because the call reads cbStruct and the two indices from it.
BOOL SourceLine(HMIXER h, DWORD destination, DWORD source, MIXERLINE* line) {
    std::memset(line, 0, sizeof(*line));
    line->cbStruct = sizeof(*line);
    line->dwDestination = destination;
    line->dwSource = source;
    return mixerGetLineInfo(Object(h), line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) == MMSYSERR_NOERROR;
}

// Calls f(sourceLine, sourceTypeName) for every source of every destination of that type.
template <typename F>
void ForEachSourceUnder(HMIXER h, const char* typeName, F&& f) {
    // f returns true to go on and false to stop. If the destination count can't be read, f is not
    // called.
    DWORD destinations = 0;
    if (!DestinationCount(h, &destinations)) return;
    for (DWORD d = 0; d < destinations; ++d) {
        MIXERLINE dest;
        // This call also fills dest, so cConnections below may be read only after it has
        // succeeded.
        if (!DestinationHasType(h, &dest, d, 0, typeName)) continue;
        for (DWORD s = 0; s < dest.cConnections; ++s) {
            MIXERLINE src;
            if (!SourceLine(h, d, s, &src)) continue;
            char type[kMixerNameChars];
            ComponentTypeName(&src, type);
            // Leaves both loops at once, so later destinations of the same type are not visited
            // either.
            if (!f(src, type)) return;
        }
    }
}

struct NameOf {
    DWORD value;
    const char* name;
};

// These texts are also keys: "Wave Out", "Analog", "Line Level" and "Microphone" are compared with
// strcmp elsewhere. Rewording one here without its comparisons makes those lines go unrecognised.
constexpr NameOf kSourceTypeNames[] = {
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "Undefined"},     {MIXERLINE_COMPONENTTYPE_SRC_DIGITAL, "Digital"},
    {MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line Level"},         {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone"},
    {MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, "Synthesizer"}, {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "Compact Disc"},
    {MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE, "Telephone"},     {MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER, "PC Speaker"},
    {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave Out"},        {MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, "Auxiliary"},
    {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Analog"},
};

// "Speakers" and "Wave Input" are the keys by which the manager finds its destinations. Some
// texts, such as "Line Level", also stand in the source table, so a text alone doesn't tell a
// source from a destination.
constexpr NameOf kDestinationTypeNames[] = {
    {MIXERLINE_COMPONENTTYPE_DST_UNDEFINED, "Undefined"},       {MIXERLINE_COMPONENTTYPE_DST_DIGITAL, "Digital"},
    {MIXERLINE_COMPONENTTYPE_DST_LINE, "Line Level"},           {MIXERLINE_COMPONENTTYPE_DST_MONITOR, "Monitor"},
    {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers"},         {MIXERLINE_COMPONENTTYPE_DST_HEADPHONES, "Headphones"},
    {MIXERLINE_COMPONENTTYPE_DST_TELEPHONE, "Telephone"},       {MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Wave Input"},
    {MIXERLINE_COMPONENTTYPE_DST_VOICEIN, "Voice Recognition"},
};

constexpr NameOf kControlTypeNames[] = {
    {MIXERCONTROL_CONTROLTYPE_CUSTOM, "Custom!"},
    {MIXERCONTROL_CONTROLTYPE_BOOLEANMETER, "Boolean Meter"},
    {MIXERCONTROL_CONTROLTYPE_SIGNEDMETER, "Signed Meter"},
    {MIXERCONTROL_CONTROLTYPE_PEAKMETER, "Peak Meter"},
    {MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER, "Unsigned Meter"},
    {MIXERCONTROL_CONTROLTYPE_BOOLEAN, "Boolean Switch"},
    {MIXERCONTROL_CONTROLTYPE_ONOFF, "On/Off Switch"},
    {MIXERCONTROL_CONTROLTYPE_MUTE, "Mute Switch"},
    {MIXERCONTROL_CONTROLTYPE_MONO, "Mono Switch"},
    {MIXERCONTROL_CONTROLTYPE_LOUDNESS, "Loudness Switch"},
    {MIXERCONTROL_CONTROLTYPE_STEREOENH, "Stereo Enh Switch"},
    {MIXERCONTROL_CONTROLTYPE_BUTTON, "Button"},
    {MIXERCONTROL_CONTROLTYPE_SIGNED, "Signed Number"},
    {MIXERCONTROL_CONTROLTYPE_UNSIGNED, "Unsigned Number"},
    {MIXERCONTROL_CONTROLTYPE_DECIBELS, "Decibels Number"},
    {MIXERCONTROL_CONTROLTYPE_PERCENT, "Percent Number"},
    {MIXERCONTROL_CONTROLTYPE_SLIDER, "Slider"},
    {MIXERCONTROL_CONTROLTYPE_PAN, "Pan Slider"},
    {MIXERCONTROL_CONTROLTYPE_QSOUNDPAN, "Q-Sound Pan Slider"},
    {MIXERCONTROL_CONTROLTYPE_FADER, "Fader"},
    {MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume Fader"},
    {MIXERCONTROL_CONTROLTYPE_BASS, "Bass Fader"},
    {MIXERCONTROL_CONTROLTYPE_TREBLE, "Treble Fader"},
    {MIXERCONTROL_CONTROLTYPE_EQUALIZER, "Equalizer Fader"},
    {MIXERCONTROL_CONTROLTYPE_MICROTIME, "Microsecond Time"},
    {MIXERCONTROL_CONTROLTYPE_MILLITIME, "Millisecond Time"},
    {MIXERCONTROL_CONTROLTYPE_SINGLESELECT, "Single-Sel List"},
    {MIXERCONTROL_CONTROLTYPE_MUX, "MUX List"},
    {MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT, "Multi-Sel List"},
    {MIXERCONTROL_CONTROLTYPE_MIXER, "Mixer List"},
};

// The array reference lets the compiler supply N, so rows can be added to a table without keeping
// a count. A value with no row gives null, and the callers put their own text in its place.
template <size_t N>
const char* Lookup(const NameOf (&table)[N], DWORD value) {
    for (const NameOf& row : table)
        if (row.value == value) return row.name;
    return nullptr;
}

}  // namespace

// Returns a handle the caller owns and must give to CloseMixer, or null on failure.
// CALLBACK_WINDOW means callback is taken as a window handle for change messages; the manager
// passes 0 and so gets none.
HMIXER OpenMixer(UINT id, DWORD_PTR callback) {
    // Ids run from 0 to the device count minus 1. With no devices even id 0 is refused here.
    if (id >= mixerGetNumDevs()) return nullptr;
    HMIXER h = nullptr;
    if (mixerOpen(&h, id, callback, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) return nullptr;
    return h;
}

// A null handle counts as closed, so callers need no check of their own. The caller's variable
// keeps its old value and must be cleared or replaced, or a second close would use a dead handle.
BOOL CloseMixer(HMIXER h) { return !h || mixerClose(h) == MMSYSERR_NOERROR; }

// The source flag in fdwLine picks the table, so the line must have been filled by a mixer query.
// An unknown type still returns TRUE, with "NOT VALID" as the text; ControlTypeName differs and
// returns FALSE for an unknown type.
BOOL ComponentTypeName(const MIXERLINE* line, char* out) {
    const char* name = (line->fdwLine & MIXERLINE_LINEF_SOURCE) ? Lookup(kSourceTypeNames, line->dwComponentType)
                                                                : Lookup(kDestinationTypeNames, line->dwComponentType);
    CopyName(out, name ? name : "NOT VALID");
    return TRUE;
}

BOOL ControlTypeName(const MIXERCONTROL* control, char* out) {
    const char* name = Lookup(kControlTypeNames, control->dwControlType);
    CopyName(out, name ? name : "** NOT VALID **");
    return name != nullptr;
}

// Does two jobs: it loads the destination into *line and tests its type. On a type mismatch *line
// is still filled, but the result is FALSE, just as when the query fails. The unnamed fourth
// parameter is ignored.
BOOL DestinationHasType(HMIXER h, MIXERLINE* line, DWORD destination, DWORD, const char* typeName) {
    std::memset(line, 0, sizeof(*line));
    line->cbStruct = sizeof(*line);
    line->dwDestination = destination;
    if (mixerGetLineInfo(Object(h), line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR)
        return FALSE;
    char type[kMixerNameChars];
    ComponentTypeName(line, type);
    return std::strcmp(type, typeName) == 0;
}

// Returns the number of sources of the first destination of that type. 0 can mean that none was
// found or that the one found has no sources; *lineId tells them apart if the caller set it to 0,
// since it is written only on a match.
UINT DestinationInfo(HMIXER h, const char* typeName, DWORD* lineId) {
    DWORD destinations = 0;
    if (!DestinationCount(h, &destinations)) return 0;
    for (DWORD d = 0; d < destinations; ++d) {
        MIXERLINE line;
        if (!DestinationHasType(h, &line, d, 0, typeName)) continue;
        if (lineId) *lineId = line.dwLineID;
        return line.cConnections;
    }
    return 0;
}

// Asks the mixer for a line by its component-type constant, not by the name texts, and then looks
// for a mute switch on it. Fails if either step fails.
static BOOL DestinationMuteControl(HMIXER h, DWORD componentType, MIXERCONTROL* control) {
    MIXERLINE line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = componentType;
    if (mixerGetLineInfo(Object(h), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
        return FALSE;
    return ControlOfType(h, line.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, control);
}

// 0 stands both for "not muted" and for a mute that could not be found or read, so a caller can't
// tell these apart.
BOOL GetDestinationMute(HMIXER h, DWORD componentType) {
    MIXERCONTROL control;
    LONG value = 0;
    if (!DestinationMuteControl(h, componentType, &control) || !ReadValue(h, control, &value)) return 0;
    return value;
}

BOOL SetDestinationMute(HMIXER h, DWORD componentType, BOOL mute) {
    MIXERCONTROL control;
    // The && order matters: control is uninitialised until the lookup has filled it. Any nonzero
    // mute is written as 1.
    return DestinationMuteControl(h, componentType, &control) && WriteValue(h, control, mute ? 1 : 0);
}

// The range comes from the control's description and the position from a second query. Nothing is
// scaled: bounds of 0 and 65535 with a position of 32768 are returned as exactly these numbers.
// Each output pointer may be null, and none is written on failure.
BOOL GetLineVolume(HMIXER h, DWORD lineId, BOOL single, int* minimum, int* maximum, int* value) {
    MIXERCONTROL control;
    if (!ControlOfType(h, lineId, MIXERCONTROL_CONTROLTYPE_VOLUME, &control)) return FALSE;
    LONG v = 0;
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = control.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = single ? 0 : control.cMultipleItems;
    d.cbDetails = sizeof(LONG);
    d.paDetails = &v;
    if (mixerGetControlDetails(Object(h), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return FALSE;
    if (minimum) *minimum = static_cast<int>(control.Bounds.dwMinimum);
    if (maximum) *maximum = static_cast<int>(control.Bounds.dwMaximum);
    if (value) *value = static_cast<int>(v);
    return TRUE;
}

// value is in the control's own units, within the range GetLineVolume reports, and is handed on
// without clamping. Fails if the line has no volume control.
BOOL SetLineVolume(HMIXER h, DWORD lineId, int value, BOOL single) {
    MIXERCONTROL control;
    if (!ControlOfType(h, lineId, MIXERCONTROL_CONTROLTYPE_VOLUME, &control)) return FALSE;
    LONG v = value;
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = control.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = single ? 0 : control.cMultipleItems;
    d.cbDetails = sizeof(LONG);
    d.paDetails = &v;
    return mixerSetControlDetails(Object(h), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

BOOL SetLineMute(HMIXER h, DWORD lineId, BOOL mute) {
    MIXERCONTROL control;
    return ControlOfType(h, lineId, MIXERCONTROL_CONTROLTYPE_MUTE, &control) && WriteValue(h, control, mute ? 1 : 0);
}

// Despite its name it works on whichever destination type typeName gives. FALSE means that no
// source matched or that the matching one could not be switched.
BOOL SetSpeakersSourceMute(HMIXER h, const char* typeName, const char* name, BOOL mute) {
    BOOL result = FALSE;
    ForEachSourceUnder(h, typeName, [&](const MIXERLINE& src, const char* type) {
        // Returning true here moves on to the next source. A "Wave Out" line is passed over even
        // if its name matches, so its mute is never changed by this function.
        if (src.cControls == 0 || std::strcmp(type, "Wave Out") == 0 || std::strcmp(src.szName, name) != 0) return true;
        result = SetLineMute(h, src.dwLineID, mute);
        // The search ends at the first match, whether or not the mute could be set.
        return false;
    });
    return result;
}

// Stands in for a selector whose entries can't be read: it mutes the "Analog" sources and gives
// the named source the requested state.
BOOL SelectByMute(HMIXER h, const char* typeName, const char* name, BOOL value) {
    BOOL any = FALSE;
    ForEachSourceUnder(h, typeName, [&](const MIXERLINE& src, const char* type) {
        // This step must come before the next one. If the wanted source is itself "Analog", it is
        // muted here and then set to value; with value FALSE it ends unmuted. In reverse order it
        // would stay muted.
        if (std::strcmp(type, "Analog") == 0 && SetLineMute(h, src.dwLineID, TRUE)) any = TRUE;
        if (std::strcmp(src.szName, name) == 0 && SetLineMute(h, src.dwLineID, value)) any = TRUE;
        return true;
    });
    return any;
}

BOOL SelectWaveInSource(HMIXER h, const char* name) {
    DWORD lineId = 0;
    // With fewer than two sources there is nothing to choose, and FALSE also covers a mixer
    // without a "Wave Input" destination.
    if (DestinationInfo(h, "Wave Input", &lineId) < 2) return FALSE;
    // The selector is found by its type: a destination may carry a volume or a mute before it.
    MIXERCONTROL control;
    // A MUX list lets one entry be on at a time, a MIXER list several. Either serves, since
    // exactly one entry is switched on below.
    if (!ControlOfType(h, lineId, MIXERCONTROL_CONTROLTYPE_MUX, &control) &&
        !ControlOfType(h, lineId, MIXERCONTROL_CONTROLTYPE_MIXER, &control))
        return FALSE;
    const DWORD items = control.cMultipleItems;
    if (items == 0) return FALSE;
    // The driver fills channels times items structures; with one channel that is items elements.
    std::vector<MIXERCONTROLDETAILS_LISTTEXT> texts(items);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = control.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = items;
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXT);
    d.paDetails = texts.data();
    // Without entry texts the wanted source can't be found in the list, so the choice is made by
    // mutes instead; FALSE here means "unmute the named one".
    if (mixerGetControlDetails(Object(h), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT) !=
        MMSYSERR_NOERROR)
        return SelectByMute(h, "Wave Input", name, FALSE);
    // Valid entries are 0 to items - 1, so items itself marks "not found".
    DWORD chosen = items;
    for (DWORD i = 0; i < items; ++i)
        if (std::strcmp(texts[i].szName, name) == 0) {
            chosen = i;
            break;
        }
    // No source of that name: nothing is switched rather than an arbitrary first one.
    if (chosen == items) return FALSE;
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> values(items);
    // d is reused: control id, channel and item count stay the same, and only the element size and
    // the buffer change from texts to switches. Both must change together.
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
    d.paDetails = values.data();
    if (mixerGetControlDetails(Object(h), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return FALSE;
    // The whole list is written in one call, so the other entries are switched off too. With 3
    // items and chosen 1 the values become 0, 1, 0, whatever was read before.
    for (DWORD i = 0; i < items; ++i) values[i].fValue = i == chosen ? 1 : 0;
    return mixerSetControlDetails(Object(h), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}
