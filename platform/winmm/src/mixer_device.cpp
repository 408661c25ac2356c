// The model every mixer device is described in, whatever drives it.
#include "mixer_device.h"

#include <cstdio>
#include <mutex>

namespace winmm::detail {

namespace {
// One lock for the values of all MemoryMixerDevice objects.
std::mutex g_valueLock;
}

// Control ids run on through the whole topology, a destination's own controls before those of its
// sources. With 2 controls on destination 0 and 1 on its first source, these get ids 0, 1 and 2,
// and destination 1 goes on after the last source of destination 0.
void Finalize(Topology& topology) {
    DWORD nextControl = 0;
    auto number = [&](LineInfo& line, DWORD lineId) {
        line.id = lineId;
        for (ControlInfo& c : line.controls) {
            c.id = nextControl++;
            c.lineId = lineId;
            // A line declared with 0 channels still gives its controls one, so valueCount does not
            // drop to zero on that account.
            c.channels = line.channels ? line.channels : 1;
        }
    };
    for (DWORD d = 0; d < topology.destinations.size(); ++d) {
        DestinationInfo& dest = topology.destinations[d];
        number(dest.line, DestinationLineId(d));
        for (DWORD s = 0; s < dest.sources.size(); ++s) number(dest.sources[s], SourceLineId(d, s));
        // Must follow the numbering of the sources, whose ids are copied here. Items come in
        // source order with the extra ones last, and the lists are cleared first so that a second
        // run does not double them.
        for (ControlInfo& c : dest.line.controls) {
            if (!c.multiple()) continue;
            c.itemNames.clear();
            c.itemLineIds.clear();
            c.itemTypes.clear();
            for (const LineInfo& src : dest.sources) {
                c.itemNames.push_back(src.name);
                c.itemLineIds.push_back(src.id);
                c.itemTypes.push_back(src.componentType);
            }
            for (const std::string& extra : c.extraItems) {
                c.itemNames.push_back(extra);
                c.itemLineIds.push_back(0xFFFFFFFFu);
                c.itemTypes.push_back(MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED);
            }
        }
    }
}

// Leaves out ids and item lists, which Finalize derives from the rest.
std::string Describe(const Topology& t) {
    std::string out = t.productName + "|" + std::to_string(t.mid) + "|" + std::to_string(t.pid);
    auto line = [&](const LineInfo& l) {
        out +=
            "{" + std::to_string(l.componentType) + "," + l.name + "," + l.shortName + "," + std::to_string(l.channels);
        for (const ControlInfo& c : l.controls) {
            char text[96];
            std::snprintf(text, sizeof(text), "[%x,%x,%d,%d,%u,%d]", c.type, c.flags, c.minimum, c.maximum, c.steps,
                          c.listTextRefused ? 1 : 0);
            // The name is appended as a string, so its length is not bound by the buffer above.
            out += text + c.name;
            for (const std::string& extra : c.extraItems) out += "+" + extra;
        }
        out += "}";
    };
    for (const DestinationInfo& d : t.destinations) {
        out += "D";
        line(d.line);
        for (const LineInfo& s : d.sources) line(s);
    }
    return out;
}

// The low half of the id is the destination and the high half the source, with 0xFFFF for the
// destination itself: 0x00020001 is source 2 of destination 1. The index pointers may be null and
// are written only when the line exists.
const LineInfo* MixerDevice::line(DWORD lineId, int* destination, int* source) const {
    const DWORD d = lineId & 0xFFFFu;
    const DWORD high = lineId >> 16;
    if (d >= m_topology.destinations.size()) return nullptr;
    const DestinationInfo& dest = m_topology.destinations[d];
    if (high == 0xFFFFu) {
        if (destination) *destination = static_cast<int>(d);
        if (source) *source = -1;
        return &dest.line;
    }
    if (high >= dest.sources.size()) return nullptr;
    if (destination) *destination = static_cast<int>(d);
    if (source) *source = static_cast<int>(high);
    return &dest.sources[high];
}

// m_controls points into m_topology, so the topology is moved into place before indexing and its
// vectors must not change afterwards.
void MixerDevice::Adopt(Topology topology, std::string identity) {
    m_topology = std::move(topology);
    m_identity = std::move(identity);
    m_controls.clear();
    for (const DestinationInfo& d : m_topology.destinations) {
        for (const ControlInfo& c : d.line.controls) m_controls.push_back(&c);
        for (const LineInfo& s : d.sources)
            for (const ControlInfo& c : s.controls) m_controls.push_back(&c);
    }
    // Finalize numbered the controls in this same order.
    for (size_t i = 0; i < m_controls.size(); ++i) const_cast<ControlInfo*>(m_controls[i])->id = static_cast<DWORD>(i);
}

MemoryMixerDevice::MemoryMixerDevice(Topology topology, std::string identity,
                                     const std::vector<std::vector<LONG>>& initial) {
    // Comes first because controls() is empty until then, and the topology must be finalized for
    // valueCount to see the list items.
    Adopt(std::move(topology), std::move(identity));
    m_values.resize(controls().size());
    for (size_t i = 0; i < controls().size(); ++i) {
        m_values[i].assign(controls()[i]->valueCount(), 0);
        // Row i belongs to the control with id i. Missing rows or values stay 0 and surplus ones
        // are ignored.
        if (i < initial.size())
            for (size_t v = 0; v < m_values[i].size() && v < initial[i].size(); ++v) m_values[i][v] = initial[i][v];
    }
}

bool MemoryMixerDevice::Read(const ControlInfo& control, std::vector<LONG>& values) {
    std::lock_guard<std::mutex> guard(g_valueLock);
    if (control.id >= m_values.size()) return false;
    values = m_values[control.id];
    return true;
}

bool MemoryMixerDevice::Write(const ControlInfo& control, const std::vector<LONG>& values) {
    std::lock_guard<std::mutex> guard(g_valueLock);
    // A wrong number of values is refused whole, so the stored size stays equal to valueCount.
    if (control.id >= m_values.size() || values.size() != m_values[control.id].size()) return false;
    m_values[control.id] = values;
    return true;
}

}  // namespace winmm::detail
