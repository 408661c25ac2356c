// The current list of mixer and wave-in devices: the system's sound cards, then the simulated mixers.
#include "device_table.h"

#include <mutex>
#include "alsa_mixer.h"
#include "simulated_mixer.h"

namespace winmm::detail {

namespace {

// Held through the whole of Scan, so Scan and Keep may read g_current without locking. Neither may
// call Devices, which would lock it a second time.
std::mutex g_lock;
// Replaced whole, not edited, so a caller holding an older snapshot can go on reading it.
std::shared_ptr<const DeviceSnapshot> g_current;

// Prefers the listed object with the same identity, so values set earlier and handles already open
// stay with the device after a rescan.
std::shared_ptr<MixerDevice> Keep(const std::shared_ptr<MixerDevice>& fresh) {
    if (g_current)
        for (const auto& old : g_current->mixers)
            if (old->identity() == fresh->identity()) return old;
    return fresh;
}

std::shared_ptr<const DeviceSnapshot> Scan() {
    auto snapshot = std::make_shared<DeviceSnapshot>();
    SimulatedSettings simulated = ReadSimulatedMixers();
    if (simulated.showReal) {
        for (const AlsaCard& card : ListAlsaCards()) {
            // Stays kNoMixer when the card has no mixer; Resolve then answers MMSYSERR_NODRIVER
            // for its wave-in devices.
            UINT mixerId = kNoMixer;
            std::shared_ptr<MixerDevice> mixer;
            // A card already listed keeps its open mixer rather than opening another.
            if (g_current)
                for (const auto& old : g_current->mixers)
                    if (old->identity() == "alsa:" + std::to_string(card.index) + ":" + card.name) mixer = old;
            if (!mixer) mixer = OpenAlsaMixer(card);
            if (mixer) {
                mixerId = static_cast<UINT>(snapshot->mixers.size());
                snapshot->mixers.push_back(mixer);
            }
            for (const AlsaCapturePcm& pcm : card.captures) {
                WaveInEntry w;
                // The first capture PCM takes the bare card name; later ones add their own name to
                // tell them apart.
                w.name =
                    card.captures.size() > 1 && &pcm != &card.captures.front() ? card.name + " " + pcm.name : card.name;
                w.pcm = pcm.pcm;
                w.mixerId = mixerId;
                snapshot->waveIns.push_back(std::move(w));
            }
        }
    }
    for (const auto& fresh : simulated.mixers) {
        const UINT mixerId = static_cast<UINT>(snapshot->mixers.size());
        auto device = Keep(fresh);
        snapshot->mixers.push_back(device);
        for (const DestinationInfo& d : device->topology().destinations) {
            if (d.line.componentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN) continue;
            WaveInEntry w;
            w.name = device->topology().productName;
            w.mixerId = mixerId;
            w.simulated = true;
            snapshot->waveIns.push_back(std::move(w));
            // At most one wave-in device per simulated mixer, however many wave-in destinations it
            // has.
            break;
        }
    }
    return snapshot;
}

}  // namespace

std::shared_ptr<const DeviceSnapshot> Devices(bool rescan) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (rescan || !g_current) g_current = Scan();
    return g_current;
}

// With no previous list, the next Scan has nothing to carry over and takes new mixer objects.
void ForgetDevices() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_current.reset();
}

}  // namespace winmm::detail
