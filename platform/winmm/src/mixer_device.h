#pragma once
// The model every mixer device is described in, whatever drives it: destinations
// with their source lines, and the controls of each line. A driver describes its
// topology once and reads and writes control values by control index.
#include <memory>
#include <string>
#include <vector>
#include "winmm/mixer.h"

namespace winmm::detail {

struct ControlInfo {
    DWORD type = 0;
    DWORD flags = 0;  // MIXERCONTROL_CONTROLF_*
    std::string shortName;
    std::string name;
    LONG minimum = 0;
    LONG maximum = 0;
    DWORD steps = 0;
    // List controls: one item per source line of the destination (filled by Finalize).
    std::vector<std::string> itemNames;
    std::vector<DWORD> itemLineIds;
    std::vector<DWORD> itemTypes;
    bool listTextRefused = false;         // a driver that cannot name its items
    std::vector<std::string> extraItems;  // items with no source line behind them
    // Filled by Finalize.
    DWORD id = 0;
    DWORD lineId = 0;
    DWORD channels = 1;  // channels of the control's line

    bool uniform() const { return (flags & MIXERCONTROL_CONTROLF_UNIFORM) != 0; }
    bool multiple() const { return (flags & MIXERCONTROL_CONTROLF_MULTIPLE) != 0; }
    DWORD items() const { return multiple() ? static_cast<DWORD>(itemNames.size()) : 0; }
    // Number of stored values: channels (1 when uniform) times items (1 when single).
    size_t valueCount() const { return (uniform() ? 1 : channels) * (multiple() ? itemNames.size() : 1); }
};

struct LineInfo {
    DWORD componentType = 0;
    std::string shortName;
    std::string name;
    DWORD channels = 2;
    DWORD targetType = MIXERLINE_TARGETTYPE_UNDEFINED;
    std::vector<ControlInfo> controls;
    DWORD id = 0;  // filled by Finalize
};

struct DestinationInfo {
    LineInfo line;
    std::vector<LineInfo> sources;
};

struct Topology {
    std::string productName;
    WORD mid = 0;
    WORD pid = 0;
    std::vector<DestinationInfo> destinations;
};

// Line identifiers: destination d is 0xFFFF0000 | d, source s of destination d is (s << 16) | d.
inline DWORD DestinationLineId(DWORD d) { return 0xFFFF0000u | d; }
inline DWORD SourceLineId(DWORD d, DWORD s) { return (s << 16) | d; }

// Numbers lines and controls and fills the item lists of list controls from the
// destination's sources.
void Finalize(Topology& topology);

// A textual fingerprint of a topology: two equal descriptions are one device.
std::string Describe(const Topology& topology);

class MixerDevice {
public:
    virtual ~MixerDevice() = default;
    const Topology& topology() const { return m_topology; }
    const std::string& identity() const { return m_identity; }

    // All controls in id order.
    const std::vector<const ControlInfo*>& controls() const { return m_controls; }
    const ControlInfo* control(DWORD id) const { return id < m_controls.size() ? m_controls[id] : nullptr; }
    // The line with that id, or null; *destination/*source receive its indexes (source -1 for a destination).
    const LineInfo* line(DWORD lineId, int* destination, int* source) const;

    // Every value of a control (valueCount entries, channel-major), Windows units.
    virtual bool Read(const ControlInfo& control, std::vector<LONG>& values) = 0;
    virtual bool Write(const ControlInfo& control, const std::vector<LONG>& values) = 0;

protected:
    // Takes the described topology (already finalized) and indexes its controls.
    void Adopt(Topology topology, std::string identity);

private:
    Topology m_topology;
    std::string m_identity;
    std::vector<const ControlInfo*> m_controls;
};

// A device whose values live in memory (the simulated mixers).
class MemoryMixerDevice : public MixerDevice {
public:
    MemoryMixerDevice(Topology topology, std::string identity, const std::vector<std::vector<LONG>>& initial);
    bool Read(const ControlInfo& control, std::vector<LONG>& values) override;
    bool Write(const ControlInfo& control, const std::vector<LONG>& values) override;

private:
    std::vector<std::vector<LONG>> m_values;
};

}  // namespace winmm::detail
