/*
 * Declares the filter that connects DirectShow's pin and streaming calls to one
 * CMp3EncoderSession. The type methods run while pins connect, and StartStreaming, Receive,
 * EndOfStream, BeginFlush and StopStreaming drive the encoder during a run. The
 * IMp3EncoderSettings methods work on the settings block held by the session rather than on fields
 * of the filter. The remaining private fields are the state of a run: two sample counters, two
 * clocks, and a ring that carries jumps from the input side to the output side.
 */
#pragma once
// CMp3EncoderFilter: 16-bit PCM in, MPEG audio layer III frames out. It delivers on its
// own: every complete frame goes downstream as one sample with its own time stamp, and
// gaps in the input's time line are carried over into the output's.
#include "dshow/streams.h"
#include "mp3_encoder_session.h"
#include "mp3enc/mp3enc.h"

class CMp3EncoderFilter : public CTransformFilter,
                          public ISpecifyPropertyPages,
                          public IMp3EncoderSettings,
                          public CPersistStream {
public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    CMp3EncoderFilter(LPUNKNOWN pUnk, HRESULT* phr);
    ~CMp3EncoderFilter() override;

    // Sends the IUnknown calls of all inherited interfaces to the owner, which is an outer object
    // when the filter is aggregated.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // CTransformFilter
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    // Replaces the base class's handling of one output sample per input sample, since one block of
    // PCM may complete no frame or several.
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;

    // IPersist, IPersistStream
    STDMETHODIMP GetClassID(CLSID* pClsid) override;
    // Exactly what WriteToStream writes, as the block has a fixed size.
    int SizeMax() override { return sizeof(Mp3EncoderSettings); }
    HRESULT WriteToStream(IStream* pStream) override;
    HRESULT ReadFromStream(IStream* pStream) override;

    // IMp3EncoderSettings
    STDMETHODIMP GetPES(int* value) override;
    STDMETHODIMP SetPES(int value) override;
    STDMETHODIMP GetBitRate(int* value) override;
    STDMETHODIMP SetBitRate(int value) override;
    STDMETHODIMP GetVariable(int* value) override;
    STDMETHODIMP SetVariable(int value) override;
    STDMETHODIMP GetVariableMin(int* value) override;
    STDMETHODIMP SetVariableMin(int value) override;
    STDMETHODIMP GetVariableMax(int* value) override;
    STDMETHODIMP SetVariableMax(int value) override;
    STDMETHODIMP GetQuality(int* value) override;
    STDMETHODIMP SetQuality(int value) override;
    STDMETHODIMP GetVBRQuality(int* value) override;
    STDMETHODIMP SetVBRQuality(int value) override;
    // The input rate and channels come from the connected format, not from the settings block, so
    // they have no setters.
    STDMETHODIMP GetInputSampleRate(int* value) override;
    STDMETHODIMP GetInputChannels(int* value) override;
    STDMETHODIMP GetSampleRate(int* value) override;
    STDMETHODIMP SetSampleRate(int value) override;
    STDMETHODIMP GetStereoMode(int* value) override;
    STDMETHODIMP SetStereoMode(int value) override;
    STDMETHODIMP GetCRC(int* value) override;
    STDMETHODIMP SetCRC(int value) override;
    STDMETHODIMP GetForceMono(int* value) override;
    STDMETHODIMP SetForceMono(int value) override;
    STDMETHODIMP GetSetDuration(int* value) override;
    STDMETHODIMP SetSetDuration(int value) override;
    STDMETHODIMP GetOriginal(int* value) override;
    STDMETHODIMP SetOriginal(int value) override;
    STDMETHODIMP GetCopyright(int* value) override;
    STDMETHODIMP SetCopyright(int value) override;
    STDMETHODIMP GetEnforceVBRmin(int* value) override;
    STDMETHODIMP SetEnforceVBRmin(int value) override;
    STDMETHODIMP GetVoiceMode(int* value) override;
    STDMETHODIMP SetVoiceMode(int value) override;
    STDMETHODIMP GetKeepAllFrequencies(int* value) override;
    STDMETHODIMP SetKeepAllFrequencies(int value) override;
    STDMETHODIMP GetStrictISO(int* value) override;
    STDMETHODIMP SetStrictISO(int value) override;
    STDMETHODIMP GetNoShortBlock(int* value) override;
    STDMETHODIMP SetNoShortBlock(int value) override;
    STDMETHODIMP GetTag(int* value) override;
    STDMETHODIMP SetTag(int value) override;
    STDMETHODIMP GetForceMS(int* value) override;
    STDMETHODIMP SetForceMS(int value) override;
    STDMETHODIMP GetModeFixed(int* value) override;
    STDMETHODIMP SetModeFixed(int value) override;
    STDMETHODIMP GetSettings(Mp3EncoderSettings* block, unsigned* size) override;
    STDMETHODIMP SetSettings(const Mp3EncoderSettings* block, int size) override;
    STDMETHODIMP SetDefaults() override;
    STDMETHODIMP ResetSettings() override;
    STDMETHODIMP SaveSettings() override;
    STDMETHODIMP IsInputFormatSet() override;
    STDMETHODIMP ApplySettings() override;

private:
    // A jump forward in the input's time line, waiting for the output to reach it.
    struct ResyncRecord {
        LONGLONG inputSamples;  // input sample frames received before the jump
        // In 100 ns units, added once to the output time.
        REFERENCE_TIME gap;
        int free;  // 1 when the record holds nothing
    };
    // With all records taken, further jumps wait until DeliverFrames frees one.
    static constexpr int kResyncRecords = 4;

    // Returns a copy, so callers can work on it without holding the session's lock.
    Mp3EncoderSettings CurrentSettings();
    // The pointer to member lets one pair of helpers serve every int32_t field of the block.
    HRESULT GetField(int* value, int32_t Mp3EncoderSettings::*field);
    HRESULT SetField(int32_t Mp3EncoderSettings::*field, int value);
    void ResetTimeLine();
    void DeliverFrames();
    HRESULT Renegotiate();

    // Has its own lock, taken inside m_receiveLock and never the other way round, as the session
    // does not call the filter.
    CMp3EncoderSession m_session;
    MPEGLAYER3WAVEFORMAT m_outputFormat{};
    REFERENCE_TIME m_nextOutputTime = -1;  // -1: not set
    // In 100 ns units, like the other times here.
    REFERENCE_TIME m_frameDuration = 0;
    REFERENCE_TIME m_inputTime = 0;  // stream time at the end of the input so far
    // Counts sample frames, not bytes: one stereo pair counts once.
    LONGLONG m_inputSamples = 0;
    LONGLONG m_outputSamples = 0;
    int m_samplesPerFrame = 1152;
    // Bytes per input sample frame: 2 for mono, 4 for stereo.
    int m_inputBlock = 4;
    float m_timePerByte = 0.0f;
    ResyncRecord m_ring[kResyncRecords]{};
    // Receive moves the write index and DeliverFrames the read index. Equal indexes mean an empty
    // or a full ring; the record's free flag tells which.
    int m_ringWrite = 0;
    int m_ringRead = 0;
    // While 1, Receive ignores samples. It is 1 at first and after the end of the stream;
    // StartStreaming and BeginFlush clear it.
    int m_ended = 1;
    BOOL m_reopen = FALSE;  // a flush closed the encoder: open it at the next sample
    CCritSec m_receiveLock;
    // The SetDuration setting as it was at the start of the run; when 0, samples carry no stop
    // time.
    int m_setDuration = 0;
};
