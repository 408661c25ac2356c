// The audio capture filter over an ALSA capture PCM.
#include "alsa_capture.h"

#include <alsa/asoundlib.h>
#include <cstring>
#include "audio_pin.h"

namespace dshow::devices {

// {433EC4DA-B8D3-47EF-9CF3-4A520F79439A}
const CLSID CLSID_LumetraAlsaCapture = {0x433ec4da, 0xb8d3, 0x47ef, {0x9c, 0xf3, 0x4a, 0x52, 0x0f, 0x79, 0x43, 0x9a}};

namespace {

// Reads 16-bit interleaved samples from one PCM, which is open only while the stream is active.
class AlsaCapturePin : public AudioCapturePin {
public:
    AlsaCapturePin(HRESULT* phr, LiveSource* filter, std::string pcm)
        : AudioCapturePin(phr, filter, u"Capture"), m_pcmName(std::move(pcm)) {}
    ~AlsaCapturePin() override { Close(); }

    // The PCM is opened before the base class starts the stream, since FillChunk reads from it; if
    // the base then fails, the PCM is closed again.
    HRESULT Active() override {
        HRESULT hr = Open();
        if (FAILED(hr)) return hr;
        hr = AudioCapturePin::Active();
        if (FAILED(hr)) Close();
        return hr;
    }
    // The base stops first, while the PCM is still open, because FillChunk uses the handle that
    // Close frees.
    HRESULT Inactive() override {
        HRESULT hr = AudioCapturePin::Inactive();
        Close();
        return hr;
    }

protected:
    // Reading blocks until the device has captured the frames, so the device itself sets the pace.
    bool PacedByClock() const override { return false; }

    HRESULT FillChunk(IMediaSample* sample, LONGLONG) override {
        const WAVEFORMATEX w = CurrentFormat();
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // Asks for no more whole frames than the sample can hold: 4096 bytes of 16-bit stereo take
        // at most 1024.
        const LONG frames = std::min<LONG>(CurrentChunkFrames(), sample->GetSize() / w.nBlockAlign);
        LONG got = 0;
        // A read may return fewer frames than asked, so the loop goes on behind those already read
        // until the chunk is full.
        while (got < frames && m_pcm) {
            snd_pcm_sframes_t n =
                snd_pcm_readi(m_pcm, data + got * w.nBlockAlign, static_cast<snd_pcm_uframes_t>(frames - got));
            if (n == -EAGAIN) continue;
            if (n < 0) {
                // An overrun or a suspended device: start again, losing what was missed.
                if (snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) return E_FAIL;
                continue;
            }
            got += static_cast<LONG>(n);
        }
        sample->SetActualDataLength(got * w.nBlockAlign);
        return S_OK;
    }

private:
    HRESULT Open() {
        Close();
        const WAVEFORMATEX w = CurrentFormat();
        // "hw:0,0" becomes "plughw:0,0"; a name with another start is used as it is.
        const std::string plug = m_pcmName.rfind("hw:", 0) == 0 ? "plug" + m_pcmName : m_pcmName;
        if (snd_pcm_open(&m_pcm, plug.c_str(), SND_PCM_STREAM_CAPTURE, 0) < 0) {
            m_pcm = nullptr;
            return E_FAIL;
        }
        // Room for four chunks, in microseconds: 1920 frames at 48000 Hz give 160000, or 160 ms.
        const unsigned latency =
            static_cast<unsigned>(static_cast<LONGLONG>(CurrentChunkFrames()) * 4 * 1000000 / w.nSamplesPerSec);
        if (snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, w.nChannels,
                               w.nSamplesPerSec, 1, latency) < 0) {
            Close();
            return E_FAIL;
        }
        return S_OK;
    }
    void Close() {
        if (m_pcm) snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }

    std::string m_pcmName;
    snd_pcm_t* m_pcm = nullptr;
};

class AlsaAudioFilter : public LiveSource {
public:
    AlsaAudioFilter(const std::string& pcm, HRESULT* phr)
        : LiveSource(TEXT("ALSA audio capture"), CLSID_LumetraAlsaCapture, phr) {
        new AlsaCapturePin(phr, this, pcm);
    }
};

}  // namespace

HRESULT CreateAlsaAudioCapture(const std::string& pcm, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    HRESULT hr = S_OK;
    auto* filter = new AlsaAudioFilter(pcm, &hr);
    // This reference keeps the filter alive through the query. Releasing it leaves the caller's
    // reference, or destroys the filter if construction or the query failed.
    filter->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = filter->NonDelegatingQueryInterface(riid, ppv);
    filter->NonDelegatingRelease();
    return hr;
}

}  // namespace dshow::devices
