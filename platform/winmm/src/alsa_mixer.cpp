// The system's sound cards over ALSA: their capture PCMs, and each card's simple mixer seen as one mixer device.
#include "alsa_mixer.h"

#include <alsa/asoundlib.h>
#include <algorithm>
#include <cctype>
#include <mutex>

namespace winmm::detail {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of non-ASCII names can be where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Element names that are outputs of the playback mix rather than sources into it.
bool IsPlaybackOutput(const std::string& name) {
    // These must match the whole name, so "Front" is an output while "Front Mic" stays a source.
    static const char* const exact[] = {"master", "master mono", "front",     "surround", "center",
                                        "lfe",    "side",        "headphone", "speaker",  "pcm front"};
    // These match at the start of the name, so numbered or longer variants such as "Headphone 1"
    // are caught as well.
    static const char* const prefixes[] = {"headphone", "speaker", "auto-mute", "loopback", "bass", "treble", "3d"};
    const std::string l = Lower(name);
    for (const char* e : exact)
        if (l == e) return true;
    for (const char* p : prefixes)
        if (l.rfind(p, 0) == 0) return true;
    return false;
}

// Tells Read and Write which ALSA calls stand behind a control. The volume and mute kinds and
// EnumSelect work on one element, EnumMute on one item of an enumeration, and SwitchSelect on a
// list of elements, one for each source.
enum class Kind { PlaybackVolume, PlaybackMute, CaptureVolume, CaptureMute, EnumMute, SwitchSelect, EnumSelect };

// Names a simple element by its ALSA name and index. Bindings keep this instead of an element
// pointer, so an element that has since gone is found missing by Find rather than reached through
// a stale pointer.
struct ElementRef {
    std::string name;
    unsigned index = 0;
};

// Ties one mixer control to what it drives in ALSA. Bindings carry no control id: their position
// in the list is the id, so they have to be built in the same order as the controls.
struct Binding {
    Binding(Kind k, ElementRef e = {}) : kind(k), element(std::move(e)) {}
    Kind kind;
    ElementRef element;
    unsigned item = 0;              // EnumMute: the enumeration item of this source
    std::vector<ElementRef> items;  // SwitchSelect: the element of each source
};

// Left and right, indexed by value position; callers clamp the index to 1, so later positions use
// the right channel.
const snd_mixer_selem_channel_id_t kChannels[] = {SND_MIXER_SCHN_FRONT_LEFT, SND_MIXER_SCHN_FRONT_RIGHT};

// One card's simple mixer as a mixer device. Read and Write look up the binding by control id,
// find the ALSA element afresh, and translate between ALSA's native ranges and switches and the 0
// to 0xFFFF volumes and inverted mutes of the mixer controls. It owns the mixer handle from
// construction on and closes it when destroyed.
class AlsaMixerDevice : public MixerDevice {
public:
    AlsaMixerDevice(snd_mixer_t* mixer, Topology topology, std::string identity, std::vector<Binding> bindings)
        : m_mixer(mixer), m_bindings(std::move(bindings)) {
        Adopt(std::move(topology), std::move(identity));
    }
    ~AlsaMixerDevice() override { snd_mixer_close(m_mixer); }

    // Fills values with the control's current state, sized by the control's value count. Returns
    // false for an id without a binding, a missing element or a failed ALSA call; values may then
    // be partly filled.
    bool Read(const ControlInfo& control, std::vector<LONG>& values) override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (control.id >= m_bindings.size()) return false;
        // ALSA answers from its loaded copy of the mixer. Handling pending events first brings in
        // changes made elsewhere, such as by another mixer program.
        snd_mixer_handle_events(m_mixer);
        const Binding& b = m_bindings[control.id];
        values.assign(control.valueCount(), 0);
        if (b.kind == Kind::SwitchSelect) {
            // One value for each source, in the order of the items. A single switch that cannot be
            // read fails the whole call.
            for (size_t i = 0; i < b.items.size() && i < values.size(); ++i) {
                snd_mixer_elem_t* e = Find(b.items[i]);
                int on = 0;
                if (!e || snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0) return false;
                values[i] = on ? 1 : 0;
            }
            return true;
        }
        snd_mixer_elem_t* e = Find(b.element);
        if (!e) return false;
        switch (b.kind) {
            case Kind::PlaybackVolume:
            case Kind::CaptureVolume: {
                const bool playback = b.kind == Kind::PlaybackVolume;
                long lo = 0, hi = 0;
                if ((playback ? snd_mixer_selem_get_playback_volume_range(e, &lo, &hi)
                              : snd_mixer_selem_get_capture_volume_range(e, &lo, &hi)) < 0)
                    return false;
                for (size_t c = 0; c < values.size(); ++c) {
                    long v = 0;
                    const snd_mixer_selem_channel_id_t ch = kChannels[c < 2 ? c : 1];
                    const int err = playback ? snd_mixer_selem_get_playback_volume(e, ch, &v)
                                             : snd_mixer_selem_get_capture_volume(e, ch, &v);
                    if (err < 0) return false;
                    // Scales the native range to 0..0xFFFF, rounding down: with a range of 0 to
                    // 31, 16 gives 16 * 65535 / 31 = 33824. The long long product avoids overflow,
                    // and an empty range gives 0 instead of a division by zero.
                    values[c] = hi > lo ? static_cast<LONG>((v - lo) * 0xFFFFLL / (hi - lo)) : 0;
                }
                return true;
            }
            case Kind::PlaybackMute:
            case Kind::CaptureMute: {
                int on = 0;
                const int err = b.kind == Kind::PlaybackMute
                                    ? snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on)
                                    : snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on);
                if (err < 0) return false;
                // An ALSA switch is on when sound passes, the opposite of a mute.
                values[0] = on ? 0 : 1;
                return true;
            }
            case Kind::EnumMute:
            case Kind::EnumSelect: {
                unsigned item = 0;
                if (snd_mixer_selem_get_enum_item(e, SND_MIXER_SCHN_FRONT_LEFT, &item) < 0) return false;
                // A source counts as muted unless its item is the chosen one: with item 2 chosen,
                // the control bound to item 2 reads 0 and the others read 1. EnumSelect shows the
                // same choice as a single 1 at the position of the item.
                if (b.kind == Kind::EnumMute) values[0] = item == b.item ? 0 : 1;
                else
                    for (size_t i = 0; i < values.size(); ++i) values[i] = i == item ? 1 : 0;
                return true;
            }
            default:
                return false;
        }
    }

    // Applies a full set of values; the count must equal the control's value count, or nothing is
    // written. A failure part way through a volume or a source selection leaves the earlier
    // channels or switches changed.
    bool Write(const ControlInfo& control, const std::vector<LONG>& values) override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (control.id >= m_bindings.size() || values.size() != control.valueCount()) return false;
        const Binding& b = m_bindings[control.id];
        if (b.kind == Kind::SwitchSelect) {
            bool ok = true;
            for (size_t i = 0; i < b.items.size() && i < values.size(); ++i) {
                snd_mixer_elem_t* e = Find(b.items[i]);
                // ok is tested last, so that the remaining switches are still set after one has
                // failed.
                ok = e && snd_mixer_selem_set_capture_switch_all(e, values[i] ? 1 : 0) >= 0 && ok;
            }
            return ok;
        }
        snd_mixer_elem_t* e = Find(b.element);
        if (!e) return false;
        switch (b.kind) {
            case Kind::PlaybackVolume:
            case Kind::CaptureVolume: {
                const bool playback = b.kind == Kind::PlaybackVolume;
                long lo = 0, hi = 0;
                if ((playback ? snd_mixer_selem_get_playback_volume_range(e, &lo, &hi)
                              : snd_mixer_selem_get_capture_volume_range(e, &lo, &hi)) < 0)
                    return false;
                for (size_t c = 0; c < values.size(); ++c) {
                    // Reverses the scaling in Read. Adding 0x7FFF, half the divisor, rounds to the
                    // nearest step and so undoes Read's rounding down: for a range of 0 to 31,
                    // 33824 gives (33824 * 31 + 32767) / 65535 = 16 again. Without it the result
                    // would be 15, and reading then writing back a volume would lower it.
                    const long v =
                        lo + static_cast<long>((static_cast<long long>(values[c]) * (hi - lo) + 0x7FFF) / 0xFFFF);
                    const snd_mixer_selem_channel_id_t ch = kChannels[c < 2 ? c : 1];
                    // A single value stands for the whole line and goes to all channels; otherwise
                    // each value goes to its own channel.
                    const int err = values.size() == 1 ? (playback ? snd_mixer_selem_set_playback_volume_all(e, v)
                                                                   : snd_mixer_selem_set_capture_volume_all(e, v))
                                                       : (playback ? snd_mixer_selem_set_playback_volume(e, ch, v)
                                                                   : snd_mixer_selem_set_capture_volume(e, ch, v));
                    if (err < 0) return false;
                }
                return true;
            }
            case Kind::PlaybackMute:
                return snd_mixer_selem_set_playback_switch_all(e, values[0] ? 0 : 1) >= 0;
            case Kind::CaptureMute:
                return snd_mixer_selem_set_capture_switch_all(e, values[0] ? 0 : 1) >= 0;
            case Kind::EnumMute:
                // An enumeration cannot record from nothing: unmuting selects this item,
                // muting leaves the choice as it is.
                if (values[0]) return true;
                return SetEnum(e, b.item);
            case Kind::EnumSelect:
                // The first nonzero value wins and later ones are ignored. With none set the write
                // fails, since an enumeration has no empty choice.
                for (size_t i = 0; i < values.size(); ++i)
                    if (values[i]) return SetEnum(e, static_cast<unsigned>(i));
                return false;
            default:
                return false;
        }
    }

private:
    // Returns null when the mixer has no such element, which callers have to check. The id lives
    // on this function's stack and needs no freeing. Called with m_lock held.
    snd_mixer_elem_t* Find(const ElementRef& ref) {
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, ref.name.c_str());
        snd_mixer_selem_id_set_index(id, ref.index);
        return snd_mixer_find_selem(m_mixer, id);
    }

    // Chooses the item on every channel the element has. Channel 0 is written even if the element
    // does not report it as a capture channel, so at least one write is attempted; one failure
    // does not stop the others but makes the result false.
    static bool SetEnum(snd_mixer_elem_t* e, unsigned item) {
        bool ok = true;
        for (int ch = 0; ch <= SND_MIXER_SCHN_LAST; ++ch) {
            if (!snd_mixer_selem_has_capture_channel(e, static_cast<snd_mixer_selem_channel_id_t>(ch)) && ch > 0)
                continue;
            ok = snd_mixer_selem_set_enum_item(e, static_cast<snd_mixer_selem_channel_id_t>(ch), item) >= 0 && ok;
        }
        return ok;
    }

    // Owned; closed by the destructor.
    snd_mixer_t* m_mixer;
    // Indexed by control id; Read and Write check the bound first.
    std::vector<Binding> m_bindings;
    // Held through the whole of Read and Write, because handling events in one thread could change
    // the elements another thread has just looked up.
    std::mutex m_lock;
};

// The name used for display and matching: index 0 gives the plain name, index 1 of "Mic" gives
// "Mic 1". It cannot be used to look an element up, since ALSA keeps the name and the index apart.
std::string ElementName(snd_mixer_elem_t* e) {
    std::string name = snd_mixer_selem_get_name(e);
    const unsigned index = snd_mixer_selem_get_index(e);
    if (index > 0) name += " " + std::to_string(index);
    return name;
}

// The maximum is the top of the scale that Read and Write convert to and from. Without the uniform
// flag, the channels can hold different volumes.
ControlInfo VolumeControl() {
    ControlInfo c;
    c.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    c.name = c.shortName = "Volume";
    c.maximum = 0xFFFF;
    c.steps = 0xFFFF;
    return c;
}

// Uniform means one value for all channels, which is why the mute cases of Read and Write touch
// values[0] alone.
ControlInfo MuteControl() {
    ControlInfo c;
    c.type = MIXERCONTROL_CONTROLTYPE_MUTE;
    c.flags = MIXERCONTROL_CONTROLF_UNIFORM;
    c.name = c.shortName = "Mute";
    c.maximum = 1;
    return c;
}

// Chooses which sources are recorded: a mux when one excludes the others, a mixer when several may
// be on together. The maximum is the last item's position, so 4 sources give 3; the test for zero
// keeps an empty list from giving -1.
ControlInfo SelectControl(bool exclusive, size_t items) {
    ControlInfo c;
    c.type = exclusive ? MIXERCONTROL_CONTROLTYPE_MUX : MIXERCONTROL_CONTROLTYPE_MIXER;
    c.flags = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
    c.name = c.shortName = exclusive ? "Mux" : "Mixer";
    c.maximum = items ? static_cast<LONG>(items) - 1 : 0;
    return c;
}

// Cuts both names one short of the Windows array sizes, leaving room for the terminator.
LineInfo MakeLine(DWORD type, const std::string& name, DWORD channels) {
    LineInfo l;
    l.componentType = type;
    l.name = name.substr(0, MIXER_LONG_NAME_CHARS - 1);
    l.shortName = name.substr(0, MIXER_SHORT_NAME_CHARS - 1);
    l.channels = channels;
    return l;
}

}  // namespace

// Guesses the kind of line from words in its name, ignoring case. The first row found anywhere in
// the name wins, so the order matters: "Microphone" contains both "mic" and "phone" and is a
// microphone because "mic" comes first. Names without a known word are undefined.
DWORD ComponentTypeFromName(const std::string& name) {
    static const struct {
        const char* word;
        DWORD type;
    } table[] = {
        {"mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},       {"line", MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"cd", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},       {"aux", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
        {"phone", MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE},      {"beep", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER},
        {"pc speaker", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER}, {"synth", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER},
        {"midi", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER},     {"pcm", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
        {"wave", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},         {"iec958", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
        {"spdif", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},        {"digital", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
        {"video", MIXERLINE_COMPONENTTYPE_SRC_ANALOG},         {"tv", MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
        {"mix", MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
    };
    const std::string l = Lower(name);
    for (const auto& row : table)
        if (l.find(row.word) != std::string::npos) return row.type;
    return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

// Lists each card with its capture PCMs. A card whose control interface does not open is still
// listed, with no captures.
std::vector<AlsaCard> ListAlsaCards() {
    std::vector<AlsaCard> cards;
    // -1 asks ALSA for the first card, and it comes back as -1 after the last one. The device loop
    // below works the same way.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        AlsaCard c;
        c.index = card;
        char* name = nullptr;
        if (snd_card_get_name(card, &name) == 0 && name) {
            c.name = name;
            // ALSA allocates the name with malloc and leaves it to the caller to free.
            free(name);
        } else {
            c.name = "Card " + std::to_string(card);
        }
        snd_ctl_t* ctl = nullptr;
        const std::string hw = "hw:" + std::to_string(card);
        if (snd_ctl_open(&ctl, hw.c_str(), 0) == 0) {
            snd_pcm_info_t* info = nullptr;
            snd_pcm_info_alloca(&info);
            int device = -1;
            while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
                snd_pcm_info_set_device(info, static_cast<unsigned>(device));
                snd_pcm_info_set_subdevice(info, 0);
                snd_pcm_info_set_stream(info, SND_PCM_STREAM_CAPTURE);
                // The query is for the capture stream, so it fails for a device that only plays,
                // and that device is skipped.
                if (snd_ctl_pcm_info(ctl, info) < 0) continue;
                AlsaCapturePcm pcm;
                pcm.device = device;
                pcm.name = snd_pcm_info_get_name(info);
                // Device 2 of card 1 becomes "hw:1,2".
                pcm.pcm = hw + "," + std::to_string(device);
                c.captures.push_back(std::move(pcm));
            }
            snd_ctl_close(ctl);
        }
        cards.push_back(std::move(c));
    }
    return cards;
}

// Opens the card's mixer, sorts its elements into playback and capture roles, and builds from them
// a topology of destinations and source lines with a parallel list of bindings. Returns null if
// the mixer cannot be loaded or offers neither destination; the handle is closed on those paths,
// otherwise the returned device owns it.
std::shared_ptr<MixerDevice> OpenAlsaMixer(const AlsaCard& card) {
    snd_mixer_t* mixer = nullptr;
    const std::string hw = "hw:" + std::to_string(card.index);
    if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
    // The order is fixed: attach the card, register the simple element class, then load. Elements
    // can be walked only after the load.
    if (snd_mixer_attach(mixer, hw.c_str()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer) < 0) {
        snd_mixer_close(mixer);
        return nullptr;
    }

    Topology t;
    t.productName = card.name.substr(0, MAXPNAMELEN - 1);
    t.mid = 0xFFFF;
    // Keeps the cards apart: card 2 gets 0x102.
    t.pid = static_cast<WORD>(0x100 + card.index);
    std::vector<Binding> bindings;  // in control order: destination first, then its sources

    // Playback: the Speakers destination with the master element's controls.
    DestinationInfo speakers;
    std::vector<Binding> speakerBindings;
    snd_mixer_elem_t* master = nullptr;
    std::vector<snd_mixer_elem_t*> playbackSources;
    // Capture: the main capture element, an enumerated source choice, and switchable sources.
    snd_mixer_elem_t* captureMain = nullptr;
    snd_mixer_elem_t* captureEnum = nullptr;
    std::vector<snd_mixer_elem_t*> captureSwitches;
    std::vector<snd_mixer_elem_t*> captureVolumes;

    // The playback and capture tests are independent, so one element, such as a "Mic" with a
    // playback volume and a capture switch, can become a source under both destinations.
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e)) continue;
        const std::string name = ElementName(e);
        const bool pv = snd_mixer_selem_has_playback_volume(e), ps = snd_mixer_selem_has_playback_switch(e);
        const bool cv = snd_mixer_selem_has_capture_volume(e), cs = snd_mixer_selem_has_capture_switch(e);
        if (pv || ps) {
            if (Lower(name) == "master") master = e;
            else if (!IsPlaybackOutput(name)) playbackSources.push_back(e);
        }
        // The first capture enumeration is kept and later ones are ignored.
        if (snd_mixer_selem_is_enum_capture(e) && !captureEnum) captureEnum = e;
        // ElementName adds the index, so only "Capture" at index 0 matches; "Capture 1" goes on to
        // the switch or volume list.
        if (Lower(name) == "capture" && (cv || cs)) captureMain = e;
        else if (cs) captureSwitches.push_back(e);
        else if (cv) captureVolumes.push_back(e);
    }
    // Keeps ALSA's own name and index rather than the combined ElementName, because Find looks
    // elements up by the two parts.
    auto ref = [](snd_mixer_elem_t* e) {
        return ElementRef{snd_mixer_selem_get_name(e), snd_mixer_selem_get_index(e)};
    };

    // Sources are enough for this destination to exist. Without a master it has no controls of its
    // own and counts as stereo.
    if (master || !playbackSources.empty()) {
        DestinationInfo dest;
        dest.line = MakeLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Master Volume",
                             master && snd_mixer_selem_is_playback_mono(master) ? 1 : 2);
        dest.line.targetType = MIXERLINE_TARGETTYPE_WAVEOUT;
        if (master && snd_mixer_selem_has_playback_switch(master)) {
            // Each control added to a line needs its binding added in the same order, mute before
            // volume here. A missed or swapped pair would make later control ids drive the wrong
            // elements.
            dest.line.controls.push_back(MuteControl());
            bindings.push_back({Kind::PlaybackMute, ref(master)});
        }
        if (master && snd_mixer_selem_has_playback_volume(master)) {
            dest.line.controls.push_back(VolumeControl());
            bindings.push_back({Kind::PlaybackVolume, ref(master)});
        }
        for (snd_mixer_elem_t* e : playbackSources) {
            const std::string name = ElementName(e);
            LineInfo line = MakeLine(ComponentTypeFromName(name), name, snd_mixer_selem_is_playback_mono(e) ? 1 : 2);
            if (snd_mixer_selem_has_playback_switch(e)) {
                line.controls.push_back(MuteControl());
                bindings.push_back({Kind::PlaybackMute, ref(e)});
            }
            if (snd_mixer_selem_has_playback_volume(e)) {
                line.controls.push_back(VolumeControl());
                bindings.push_back({Kind::PlaybackVolume, ref(e)});
            }
            dest.sources.push_back(std::move(line));
        }
        t.destinations.push_back(std::move(dest));
    }

    // Elements with a capture volume but no switch do not make a destination by themselves; they
    // only lend their volume to an enumeration item of the same name.
    if (captureMain || captureEnum || !captureSwitches.empty()) {
        DestinationInfo dest;
        dest.line = MakeLine(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Capture",
                             captureMain && snd_mixer_selem_is_capture_mono(captureMain) ? 1 : 2);
        dest.line.targetType = MIXERLINE_TARGETTYPE_WAVEIN;
        // Held back until the destination's own controls are bound, since those come before the
        // controls of the sources.
        std::vector<Binding> sourceBindings;
        // Finds the volume for an enumeration item by name, ignoring case, so item "Mic" pairs
        // with element "Mic". Elements with only a volume are tried before switchable ones; null
        // means the line gets just a mute.
        auto volumeOf = [&](const std::string& name) -> snd_mixer_elem_t* {
            for (snd_mixer_elem_t* e : captureVolumes)
                if (Lower(ElementName(e)) == Lower(name)) return e;
            for (snd_mixer_elem_t* e : captureSwitches)
                if (Lower(ElementName(e)) == Lower(name) && snd_mixer_selem_has_capture_volume(e)) return e;
            return nullptr;
        };
        if (captureEnum) {
            // The source choice is one enumeration: each item is a source line whose
            // mute control tells whether it is the chosen one.
            const int count = snd_mixer_selem_get_enum_items(captureEnum);
            for (int i = 0; i < count; ++i) {
                // Zero filled and passed one byte short, so the text stays terminated.
                char text[64] = {0};
                if (snd_mixer_selem_get_enum_item_name(captureEnum, static_cast<unsigned>(i), sizeof(text) - 1, text) <
                    0)
                    continue;
                LineInfo line = MakeLine(ComponentTypeFromName(text), text, 2);
                line.controls.push_back(MuteControl());
                Binding mute(Kind::EnumMute, ref(captureEnum));
                mute.item = static_cast<unsigned>(i);
                sourceBindings.push_back(mute);
                if (snd_mixer_elem_t* v = volumeOf(text)) {
                    line.controls.push_back(VolumeControl());
                    sourceBindings.push_back({Kind::CaptureVolume, ref(v)});
                }
                dest.sources.push_back(std::move(line));
            }
            // With fewer than two sources there is nothing to choose, so no select control is
            // offered.
            if (dest.sources.size() >= 2) {
                dest.line.controls.push_back(SelectControl(true, dest.sources.size()));
                bindings.push_back({Kind::EnumSelect, ref(captureEnum)});
            }
        } else {
            Binding select(Kind::SwitchSelect);
            bool exclusive = true;
            for (snd_mixer_elem_t* e : captureSwitches) {
                const std::string name = ElementName(e);
                LineInfo line = MakeLine(ComponentTypeFromName(name), name, snd_mixer_selem_is_capture_mono(e) ? 1 : 2);
                line.controls.push_back(MuteControl());
                sourceBindings.push_back({Kind::CaptureMute, ref(e)});
                if (snd_mixer_selem_has_capture_volume(e)) {
                    line.controls.push_back(VolumeControl());
                    sourceBindings.push_back({Kind::CaptureVolume, ref(e)});
                }
                // One switch that can be on together with others is enough to make the whole
                // choice a mixer instead of a mux.
                exclusive = exclusive && snd_mixer_selem_has_capture_switch_exclusive(e);
                // Kept in step with dest.sources, so that position i of the select control's
                // values means source i.
                select.items.push_back(ref(e));
                dest.sources.push_back(std::move(line));
            }
            if (dest.sources.size() >= 2) {
                dest.line.controls.push_back(SelectControl(exclusive, dest.sources.size()));
                bindings.push_back(select);
            }
        }
        if (captureMain && snd_mixer_selem_has_capture_switch(captureMain)) {
            dest.line.controls.push_back(MuteControl());
            bindings.push_back({Kind::CaptureMute, ref(captureMain)});
        }
        if (captureMain && snd_mixer_selem_has_capture_volume(captureMain)) {
            dest.line.controls.push_back(VolumeControl());
            bindings.push_back({Kind::CaptureVolume, ref(captureMain)});
        }
        // The sources' bindings go last. With no playback destination, and with a select, a mute
        // and a volume on the capture line, those take positions 0 to 2 and the first source's
        // mute takes 3.
        bindings.insert(bindings.end(), sourceBindings.begin(), sourceBindings.end());
        t.destinations.push_back(std::move(dest));
    }

    // No device exists yet to own the handle, so it is closed here.
    if (t.destinations.empty()) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    Finalize(t);
    // Holds both index and name, so a different card that turns up at the same index gets another
    // identity.
    std::string identity = "alsa:" + std::to_string(card.index) + ":" + card.name;
    // The handle now belongs to the device, whose destructor closes it.
    return std::make_shared<AlsaMixerDevice>(mixer, std::move(t), std::move(identity), std::move(bindings));
}

}  // namespace winmm::detail
