// Simulated mixers: a built-in pair.
#include "simulated_mixer.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include "win32/registry.h"

namespace winmm::detail {

// Turns mixer descriptions, either two fixed layouts or a tree of registry keys, into in-memory
// mixer devices. Both sources fill the same plain spec structs, and MakeDevice turns a spec into a
// topology plus a list of starting control values. These two run in parallel: BuildLine adds one
// entry of values for each control it adds, so the order in which lines are built matters. Readers
// leave a field's default in place when a DWORD value is absent. ReadSimulatedMixers reads the
// registry again and makes new devices on each call.
const char kSimulatedMixersKey[] = "SOFTWARE\\kavrion\\KV Lumetra\\SimulatedMixers";

namespace {

// 49152 of a possible 65535, so volume controls start at about three quarters of their range.
constexpr LONG kDefaultVolume = 0xC000;

// The built-in layouts fill this by position, so reordering members would silently change them.
// The defaults also stand in for DWORD values that a registry key lacks.
struct LineSpec {
    DWORD type = 0;
    std::string name;
    DWORD channels = 2;
    std::string controls;  // "Mute,Volume,Mux,Mixer"
    DWORD selected = 0;
    bool listText = true;
    DWORD extraItems = 0;
};

struct DestinationSpec {
    LineSpec line;
    std::vector<LineSpec> sources;
};

struct MixerSpec {
    std::string name;
    std::vector<DestinationSpec> destinations;
};

// The built-in pair: a sound card that plays and records through a MUX, and a USB
// audio device whose recording destination has a single microphone.
const MixerSpec& BuiltInCard() {
    // A local static is built once, on first use. The 0 after "Mux,Volume" is the selected item,
    // so recording starts on "Line In".
    static const MixerSpec layout{"Lumetra Test Tone Audio",
                                  {{{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Master Volume", 2, "Mute,Volume"},
                                    {{MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", 2, "Mute,Volume"},
                                     {MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", 2, "Mute,Volume"},
                                     {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 1, "Mute,Volume"},
                                     {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", 2, "Mute,Volume"}}},
                                   {{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control", 2, "Mux,Volume", 0},
                                    {{MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", 2, "Volume"},
                                     {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 1, "Volume"},
                                     {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", 2, "Volume"},
                                     {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", 2, "Volume"}}}}};
    return layout;
}

const MixerSpec& BuiltInUsb() {
    static const MixerSpec layout{"USB Audio Device",
                                  {{{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speaker", 2, "Mute,Volume"},
                                    {{MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", 2, "Mute,Volume"}}},
                                   {{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Wave In", 1, "Mute,Volume"},
                                    {{MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 1, "Mute,Volume"}}}}};
    return layout;
}

// Trims spaces and tabs around each item and drops empty ones: "Mute, ,Volume " gives "Mute" and
// "Volume".
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Ignores case. The four-iterator std::equal also rejects texts of different length, and the casts
// keep negative char values away from std::tolower, where they would be undefined.
bool SameText(const std::string& a, const char* b) {
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Builds a line's controls; their first values go into initial, in control order.
LineInfo BuildLine(const LineSpec& layout, size_t sourceCount, std::vector<std::vector<LONG>>& initial) {
    LineInfo line;
    line.componentType = layout.type;
    // Both names are cut one short of the field size, which leaves room for the terminating zero.
    line.name = layout.name.substr(0, MIXER_LONG_NAME_CHARS - 1);
    line.shortName = layout.name.substr(0, MIXER_SHORT_NAME_CHARS - 1);
    // Zero channels become 1 and more than 8 become 8. The volume control below gets one value per
    // clamped channel.
    line.channels = std::clamp<DWORD>(layout.channels, 1, 8);
    for (const std::string& kind : SplitList(layout.controls)) {
        ControlInfo c;
        if (SameText(kind, "Mute")) {
            c.type = MIXERCONTROL_CONTROLTYPE_MUTE;
            c.flags = MIXERCONTROL_CONTROLF_UNIFORM;
            c.name = c.shortName = "Mute";
            c.maximum = 1;
            initial.push_back({0});
        } else if (SameText(kind, "Volume")) {
            c.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
            c.name = c.shortName = "Volume";
            c.minimum = 0;
            c.maximum = 0xFFFF;
            c.steps = 0xFFFF;
            // One value per channel, so a stereo line starts with two entries of 0xC000, while a
            // mute has a single value.
            initial.push_back(std::vector<LONG>(line.channels, kDefaultVolume));
        } else if (SameText(kind, "Mux") || SameText(kind, "Mixer")) {
            const bool mux = SameText(kind, "Mux");
            c.type = mux ? MIXERCONTROL_CONTROLTYPE_MUX : MIXERCONTROL_CONTROLTYPE_MIXER;
            c.flags = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
            c.name = c.shortName = mux ? "Mux" : "Mixer";
            for (DWORD k = 0; k < std::min<DWORD>(layout.extraItems, 16); ++k)
                c.extraItems.push_back("Extra " + std::to_string(k + 1));
            // Items are the destination's sources followed by at most 16 extras. Four sources and
            // no extras give 4 items and a maximum of 3.
            const size_t itemCount = sourceCount + c.extraItems.size();
            c.maximum = itemCount ? static_cast<LONG>(itemCount) - 1 : 0;
            c.listTextRefused = !layout.listText;
            std::vector<LONG> items(itemCount, 0);
            // Exactly one item starts selected. An index past the end falls back to item 0, and a
            // selector without items gets an empty list.
            if (!items.empty()) items[layout.selected < itemCount ? layout.selected : 0] = 1;
            initial.push_back(items);
        } else {
            // An unknown word adds neither a control nor a starting value, which keeps the two
            // lists in step.
            continue;
        }
        line.controls.push_back(std::move(c));
    }
    return line;
}

// Builds the topology and the starting values together, then finalizes the topology before
// describing it. The tag separates devices that are otherwise described alike.
std::shared_ptr<MixerDevice> MakeDevice(const MixerSpec& layout, const std::string& tag) {
    Topology t;
    t.productName = layout.name.substr(0, MAXPNAMELEN - 1);
    t.mid = 0xFFFF;
    t.pid = 1;
    // Controls are built destination line first, then its sources, as Finalize numbers them.
    std::vector<std::vector<LONG>> initial;
    for (const DestinationSpec& d : layout.destinations) {
        DestinationInfo dest;
        dest.line = BuildLine(d.line, d.sources.size(), initial);
        dest.line.targetType = d.line.type == MIXERLINE_COMPONENTTYPE_DST_WAVEIN     ? MIXERLINE_TARGETTYPE_WAVEIN
                               : d.line.type == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS ? MIXERLINE_TARGETTYPE_WAVEOUT
                                                                                     : MIXERLINE_TARGETTYPE_UNDEFINED;
        // Source lines pass a source count of 0, so a selector placed on one would offer only its
        // extra items.
        for (const LineSpec& s : d.sources) dest.sources.push_back(BuildLine(s, 0, initial));
        t.destinations.push_back(std::move(dest));
    }
    Finalize(t);
    // The identity covers tag, topology and starting values, so changing just a "Selected" entry
    // yields a different one. A muteable stereo volume line adds ";0,;49152,49152,". It must be
    // complete before t is moved from below.
    std::string identity = "sim:" + tag + ":" + Describe(t);
    for (const auto& values : initial) {
        identity += ";";
        for (LONG v : values) identity += std::to_string(v) + ",";
    }
    return std::make_shared<MemoryMixerDevice>(std::move(t), std::move(identity), initial);
}

// Registry reading.
bool ReadDword(HKEY key, const char* name, DWORD& value) {
    DWORD type = 0, data = 0, size = sizeof(data);
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    value = data;
    return true;
}

std::string ReadString(HKEY key, const char* name) {
    char buffer[1024];
    // One byte is held back for the terminator written below, since registry strings need not be
    // stored with one. Text that does not fit makes the query fail and comes back empty.
    DWORD type = 0, size = sizeof(buffer) - 1;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::string();
    buffer[std::min<DWORD>(size, sizeof(buffer) - 1)] = 0;
    return buffer;
}

// Subkey names in numeric order (names that are not numbers sort after, by name).
std::vector<std::string> SubkeyNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof(name);
        if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    auto number = [](const std::string& s) {
        char* end = nullptr;
        const long v = std::strtol(s.c_str(), &end, 10);
        // The whole name must be a number. The empty check is needed because strtol stops at the
        // end of an empty string too, which would pass for 0.
        return (!s.empty() && *end == 0) ? v : 0x7FFFFFFFL;
    };
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const long x = number(a), y = number(b);
        // Equal numbers fall back to text order, so "01" comes before "1". Names that are not
        // numbers share the largest key and are ordered the same way.
        return x != y ? x < y : a < b;
    });
    return names;
}

LineSpec ReadLine(HKEY key) {
    LineSpec layout;
    ReadDword(key, "Type", layout.type);
    layout.name = ReadString(key, "Name");
    ReadDword(key, "Channels", layout.channels);
    layout.controls = ReadString(key, "Controls");
    ReadDword(key, "Selected", layout.selected);
    // ReadDword needs a DWORD to fill, so the flag goes through a local that starts at 1, meaning
    // names are available.
    DWORD listText = 1;
    ReadDword(key, "ListText", listText);
    layout.listText = listText != 0;
    ReadDword(key, "ExtraItems", layout.extraItems);
    return layout;
}

// Collects all the names before opening a child, and skips a child that cannot be opened. The
// handle is closed once f returns, so f must not keep it.
template <typename F>
void ForEachSubkey(HKEY parent, F&& f) {
    for (const std::string& name : SubkeyNames(parent)) {
        HKEY child = nullptr;
        if (RegOpenKeyEx(parent, name.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        f(child);
        RegCloseKey(child);
    }
}

}  // namespace

SimulatedSettings ReadSimulatedMixers() {
    SimulatedSettings out;
    std::vector<MixerSpec> specs;
    HKEY root = nullptr;
    // Both start at 1, so without the key the real cards are shown and the built-in pair is
    // listed.
    DWORD real = 1, builtIn = 1;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSimulatedMixersKey, 0, KEY_READ, &root) == ERROR_SUCCESS) {
        ReadDword(root, "Real", real);
        ReadDword(root, "BuiltIn", builtIn);
        // Three nested walks follow the key depth: mixer, destination, source. Each level's order
        // becomes the index order of the result.
        ForEachSubkey(root, [&](HKEY mixerKey) {
            MixerSpec layout;
            layout.name = ReadString(mixerKey, "Name");
            ForEachSubkey(mixerKey, [&](HKEY destKey) {
                DestinationSpec dest;
                dest.line = ReadLine(destKey);
                ForEachSubkey(destKey, [&](HKEY srcKey) { dest.sources.push_back(ReadLine(srcKey)); });
                layout.destinations.push_back(std::move(dest));
            });
            // A mixer without a name is dropped along with its destinations.
            if (!layout.name.empty()) specs.push_back(std::move(layout));
        });
        RegCloseKey(root);
    }
    out.showReal = real != 0;
    if (builtIn) {
        out.mixers.push_back(MakeDevice(BuiltInCard(), "builtin0"));
        out.mixers.push_back(MakeDevice(BuiltInUsb(), "builtin1"));
    }
    // Registry mixers come after the built-in pair. The tag is the position among the mixers kept,
    // not the subkey's name, so a skipped one leaves no gap.
    for (size_t i = 0; i < specs.size(); ++i) out.mixers.push_back(MakeDevice(specs[i], std::to_string(i)));
    return out;
}

}  // namespace winmm::detail
