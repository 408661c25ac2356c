// IMp3EncoderSettings of the encoder filter: one field of the block per getter and setter.
#include "mp3_encoder_filter.h"
#include "settings_tables.h"

using S = Mp3EncoderSettings;

// Reads and changes the one settings block kept in m_session. The getters take a field from a copy
// of it, and the setters store back a copy with one field changed; values are not checked for
// range here, as the encoder judges them in Open. A stored change does not reach a running
// encoder. SaveSettings and ApplySettings also offer the matching output type downstream, which
// works only while the filter is stopped. Should no block be stored, the copy is all zeros.
Mp3EncoderSettings CMp3EncoderFilter::CurrentSettings() {
    Mp3EncoderSettings s{};
    m_session.GetSettings(&s);
    return s;
}

// The null check here covers all getters built on this helper.
HRESULT CMp3EncoderFilter::GetField(int* value, int32_t Mp3EncoderSettings::*field) {
    CheckPointer(value, E_POINTER);
    *value = CurrentSettings().*field;
    return S_OK;
}

// Copies the block, changes one field, stores the copy.
HRESULT CMp3EncoderFilter::SetField(int32_t Mp3EncoderSettings::*field, int value) {
    Mp3EncoderSettings s = CurrentSettings();
    s.*field = value;
    m_session.StoreSettings(s);
    return S_OK;
}

STDMETHODIMP CMp3EncoderFilter::GetPES(int* v) { return GetField(v, &S::PES); }
// PES output is not offered: the setter only ever clears it.
STDMETHODIMP CMp3EncoderFilter::SetPES(int) { return SetField(&S::PES, 0); }
STDMETHODIMP CMp3EncoderFilter::GetBitRate(int* v) { return GetField(v, &S::BitRate); }
// In kbit/s. The encoder may run at a higher rate than the getter reports, because Open raises low
// values to 32 for output rates from 32000 up.
STDMETHODIMP CMp3EncoderFilter::SetBitRate(int v) { return SetField(&S::BitRate, v); }
STDMETHODIMP CMp3EncoderFilter::GetVariable(int* v) {
    HRESULT hr = GetField(v, &S::Variable);
    // Callers see a plain switch: a stored 2 reads as 1, and so does any other nonzero mode that
    // came in with a whole block.
    if (SUCCEEDED(hr)) *v = *v != 0;
    return hr;
}
// The field holds libmp3lame's own mode number, 0 for vbr_off and 2 for vbr_rh, and is passed on
// as it is.
STDMETHODIMP CMp3EncoderFilter::SetVariable(int v) { return SetField(&S::Variable, v ? 2 : 0); }
STDMETHODIMP CMp3EncoderFilter::GetVariableMin(int* v) { return GetField(v, &S::VariableMin); }
STDMETHODIMP CMp3EncoderFilter::SetVariableMin(int v) { return SetField(&S::VariableMin, v); }
STDMETHODIMP CMp3EncoderFilter::GetVariableMax(int* v) { return GetField(v, &S::VariableMax); }
STDMETHODIMP CMp3EncoderFilter::SetVariableMax(int v) { return SetField(&S::VariableMax, v); }
STDMETHODIMP CMp3EncoderFilter::GetQuality(int* v) { return GetField(v, &S::Quality); }
STDMETHODIMP CMp3EncoderFilter::SetQuality(int v) { return SetField(&S::Quality, v); }
STDMETHODIMP CMp3EncoderFilter::GetVBRQuality(int* v) { return GetField(v, &S::VBRQuality); }
STDMETHODIMP CMp3EncoderFilter::SetVBRQuality(int v) { return SetField(&S::VBRQuality, v); }

STDMETHODIMP CMp3EncoderFilter::GetInputSampleRate(int* v) {
    CheckPointer(v, E_POINTER);
    WAVEFORMATEX in{};
    // Without a stored format the caller gets E_FAIL and also a defined value, 0.
    HRESULT hr = m_session.GetInputFormat(&in);
    *v = SUCCEEDED(hr) ? static_cast<int>(in.nSamplesPerSec) : 0;
    return hr;
}

STDMETHODIMP CMp3EncoderFilter::GetInputChannels(int* v) {
    CheckPointer(v, E_POINTER);
    WAVEFORMATEX in{};
    HRESULT hr = m_session.GetInputFormat(&in);
    *v = SUCCEEDED(hr) ? in.nChannels : 0;
    return hr;
}

STDMETHODIMP CMp3EncoderFilter::GetSampleRate(int* v) { return GetField(v, &S::SampleRate); }
// The rate lasts only if it divides the input rate: with 44100 in, 32000 is replaced by 44100 when
// the output type is next built.
STDMETHODIMP CMp3EncoderFilter::SetSampleRate(int v) { return SetField(&S::SampleRate, v); }
STDMETHODIMP CMp3EncoderFilter::GetStereoMode(int* v) { return GetField(v, &S::StereoMode); }
// On stereo input mode 3 (mono) is turned back to 0 when the output type is built, unless
// ForceMono is set.
STDMETHODIMP CMp3EncoderFilter::SetStereoMode(int v) { return SetField(&S::StereoMode, v); }
STDMETHODIMP CMp3EncoderFilter::GetCRC(int* v) { return GetField(v, &S::CRC); }
STDMETHODIMP CMp3EncoderFilter::SetCRC(int v) { return SetField(&S::CRC, v); }
STDMETHODIMP CMp3EncoderFilter::GetForceMono(int* v) { return GetField(v, &S::ForceMono); }
// Takes precedence over StereoMode, both in the output type and in the encoder.
STDMETHODIMP CMp3EncoderFilter::SetForceMono(int v) { return SetField(&S::ForceMono, v); }
STDMETHODIMP CMp3EncoderFilter::GetSetDuration(int* v) { return GetField(v, &S::SetDuration); }
// Read at the start of streaming; a run in progress keeps its value.
STDMETHODIMP CMp3EncoderFilter::SetSetDuration(int v) { return SetField(&S::SetDuration, v); }
STDMETHODIMP CMp3EncoderFilter::GetOriginal(int* v) { return GetField(v, &S::Original); }
STDMETHODIMP CMp3EncoderFilter::SetOriginal(int v) { return SetField(&S::Original, v); }
STDMETHODIMP CMp3EncoderFilter::GetCopyright(int* v) { return GetField(v, &S::Copyright); }
STDMETHODIMP CMp3EncoderFilter::SetCopyright(int v) { return SetField(&S::Copyright, v); }
STDMETHODIMP CMp3EncoderFilter::GetEnforceVBRmin(int* v) { return GetField(v, &S::EnforceVBRmin); }
STDMETHODIMP CMp3EncoderFilter::SetEnforceVBRmin(int v) { return SetField(&S::EnforceVBRmin, v); }
STDMETHODIMP CMp3EncoderFilter::GetVoiceMode(int* v) { return GetField(v, &S::VoiceMode); }
// Lowers the lowpass to 12000 Hz and the VBR maximum to 160 kbit/s when the encoder opens; the
// VariableMax field itself keeps its value.
STDMETHODIMP CMp3EncoderFilter::SetVoiceMode(int v) { return SetField(&S::VoiceMode, v); }
STDMETHODIMP CMp3EncoderFilter::GetKeepAllFrequencies(int* v) { return GetField(v, &S::KeepAllFrequencies); }
STDMETHODIMP CMp3EncoderFilter::SetKeepAllFrequencies(int v) { return SetField(&S::KeepAllFrequencies, v); }
STDMETHODIMP CMp3EncoderFilter::GetStrictISO(int* v) { return GetField(v, &S::StrictISO); }
STDMETHODIMP CMp3EncoderFilter::SetStrictISO(int v) { return SetField(&S::StrictISO, v); }
STDMETHODIMP CMp3EncoderFilter::GetNoShortBlock(int* v) { return GetField(v, &S::NoShortBlock); }
STDMETHODIMP CMp3EncoderFilter::SetNoShortBlock(int v) { return SetField(&S::NoShortBlock, v); }
STDMETHODIMP CMp3EncoderFilter::GetTag(int* v) { return GetField(v, &S::Tag); }
STDMETHODIMP CMp3EncoderFilter::SetTag(int v) { return SetField(&S::Tag, v); }
STDMETHODIMP CMp3EncoderFilter::GetForceMS(int* v) { return GetField(v, &S::ForceMS); }
// Reaches the encoder only in joint stereo; in the other modes 0 is passed instead.
STDMETHODIMP CMp3EncoderFilter::SetForceMS(int v) { return SetField(&S::ForceMS, v); }
STDMETHODIMP CMp3EncoderFilter::GetModeFixed(int* v) { return GetField(v, &S::ModeFixed); }
STDMETHODIMP CMp3EncoderFilter::SetModeFixed(int v) { return SetField(&S::ModeFixed, v); }

STDMETHODIMP CMp3EncoderFilter::GetSettings(Mp3EncoderSettings* block, unsigned* size) {
    // A null block asks for the size, so a caller can allocate before the second call.
    if (!block) {
        if (!size) return E_FAIL;
        *size = sizeof(Mp3EncoderSettings);
        return S_OK;
    }
    CheckPointer(size, E_POINTER);
    // A larger buffer is accepted. One that is too small gets the needed size back with E_FAIL,
    // and nothing is copied.
    if (*size < sizeof(Mp3EncoderSettings)) {
        *size = sizeof(Mp3EncoderSettings);
        return E_FAIL;
    }
    m_session.GetSettings(block);
    return S_OK;
}

STDMETHODIMP CMp3EncoderFilter::SetSettings(const Mp3EncoderSettings* block, int size) {
    CheckPointer(block, E_POINTER);
    // Unlike in GetSettings the size has to match exactly, as the whole block is replaced.
    if (size != static_cast<int>(sizeof(Mp3EncoderSettings))) return E_FAIL;
    m_session.StoreSettings(*block);
    return S_OK;
}

STDMETHODIMP CMp3EncoderFilter::SetDefaults() {
    // The defaults can contain the input's own rate, so a format must be known first; otherwise
    // nothing changes.
    HRESULT hr = IsInputFormatSet();
    if (FAILED(hr)) return hr;
    int inputRate = 0;
    GetInputSampleRate(&inputRate);
    // An entry holding kInputRate stands for the actual rate, such as 48000 for 48 kHz input.
    // Fields without an entry keep their values.
    for (const mp3enc::DefaultSetting& d : mp3enc::DefaultSettings())
        SetField(d.field, d.value == mp3enc::kInputRate ? inputRate : d.value);
    return S_OK;
}

STDMETHODIMP CMp3EncoderFilter::ResetSettings() {
    // Replaces the whole block and, unlike SetDefaults, needs no input format.
    m_session.StoreSettings(mp3enc::kBuiltInSettings);
    return S_OK;
}

STDMETHODIMP CMp3EncoderFilter::SaveSettings() {
    // Saved before Renegotiate, which may fit the settings to the current input: the registry
    // keeps the values as the user set them.
    HRESULT hr = mp3enc::SaveSettingsToRegistry(CurrentSettings());
    if (FAILED(hr)) return hr;
    // The result is dropped, since a type refused downstream does not undo the saving.
    Renegotiate();
    return S_OK;
}

// S_OK with a stored input format, E_FAIL without one.
STDMETHODIMP CMp3EncoderFilter::IsInputFormatSet() { return m_session.GetInputFormat(nullptr); }

// S_FALSE means that nothing was tried, because the output is not connected or the filter is not
// stopped.
STDMETHODIMP CMp3EncoderFilter::ApplySettings() { return Renegotiate(); }
