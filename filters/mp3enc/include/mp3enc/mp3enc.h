#pragma once
// The MP3 encoder filter (module KVMp3Enc): its classes, its 92-byte settings block
// and the settings interface through which programs read and change it.
#include <cstdint>

#include "com/com.h"

// {E7D270FF-4532-2345-43EE-0D2361636234}
DEFINE_GUID(CLSID_KVMp3Encoder, 0xe7d270ff, 0x4532, 0x2345, 0x43, 0xee, 0x0d, 0x23, 0x61, 0x63, 0x62, 0x34);
// {2369E331-4532-2345-43EE-0D2361636234}: the "About" property page
DEFINE_GUID(CLSID_KVMp3EncoderAbout, 0x2369e331, 0x4532, 0x2345, 0x43, 0xee, 0x0d, 0x23, 0x61, 0x63, 0x62, 0x34);
// {C27697F0-17BE-55D3-3712-40A84921BF77}
DEFINE_GUID(IID_IMp3EncoderSettings, 0xc27697f0, 0x17be, 0x55d3, 0x37, 0x12, 0x40, 0xa8, 0x49, 0x21, 0xbf, 0x77);

// The encoder's options, handed whole between the filter and programs and kept in
// saved graphs: 23 little-endian 32-bit integers.
struct Mp3EncoderSettings {
    int32_t SampleRate;   // output rate, Hz
    int32_t BitRate;      // kbps (CBR)
    int32_t Variable;     // VBR mode of the encoder: 0 off, 2 from SetVariable
    int32_t VariableMin;  // kbps
    int32_t VariableMax;  // kbps
    int32_t Quality;      // 0 (best) to 9
    int32_t VBRQuality;   // 0 to 9
    int32_t Reserved;     // not used by the encoder, not saved
    int32_t StereoMode;   // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int32_t ForceMS;      // mid/side coding, joint stereo only
    int32_t CRC;          // error protection
    int32_t ForceMono;    // encode stereo input as mono
    int32_t SetDuration;  // output samples carry a stop time
    int32_t Copyright;    // header bits
    int32_t Original;
    int32_t PES;                 // MPEG-2 PES audio output instead of MPEG layer III audio
    int32_t EnforceVBRmin;       // the VBR minimum is a hard limit
    int32_t VoiceMode;           // lowpass 12000 Hz, VBR maximum 160 kbps
    int32_t KeepAllFrequencies;  // no lowpass and no highpass filter
    int32_t StrictISO;
    int32_t NoShortBlock;  // kept and saved only
    int32_t Tag;           // the VBR tag frame
    int32_t ModeFixed;
};
static_assert(sizeof(Mp3EncoderSettings) == 92, "the settings block is shared as 92 bytes");

// Getters give 0 while no block is set. A setter changes one field of the block and
// never renegotiates the output by itself: ApplySettings (or SaveSettings) does.
interface IMp3EncoderSettings : public IUnknown {
    STDMETHOD(GetPES)(int* value) = 0;
    STDMETHOD(SetPES)(int value) = 0;  // always clears PES
    STDMETHOD(GetBitRate)(int* value) = 0;
    STDMETHOD(SetBitRate)(int value) = 0;
    STDMETHOD(GetVariable)(int* value) = 0;
    STDMETHOD(SetVariable)(int value) = 0;
    STDMETHOD(GetVariableMin)(int* value) = 0;
    STDMETHOD(SetVariableMin)(int value) = 0;
    STDMETHOD(GetVariableMax)(int* value) = 0;
    STDMETHOD(SetVariableMax)(int value) = 0;
    STDMETHOD(GetQuality)(int* value) = 0;
    STDMETHOD(SetQuality)(int value) = 0;
    STDMETHOD(GetVBRQuality)(int* value) = 0;
    STDMETHOD(SetVBRQuality)(int value) = 0;
    STDMETHOD(GetInputSampleRate)(int* value) = 0;  // E_FAIL while no input is connected
    STDMETHOD(GetInputChannels)(int* value) = 0;    // E_FAIL while no input is connected
    STDMETHOD(GetSampleRate)(int* value) = 0;
    STDMETHOD(SetSampleRate)(int value) = 0;
    STDMETHOD(GetStereoMode)(int* value) = 0;
    STDMETHOD(SetStereoMode)(int value) = 0;
    STDMETHOD(GetCRC)(int* value) = 0;
    STDMETHOD(SetCRC)(int value) = 0;
    STDMETHOD(GetForceMono)(int* value) = 0;
    STDMETHOD(SetForceMono)(int value) = 0;
    STDMETHOD(GetSetDuration)(int* value) = 0;
    STDMETHOD(SetSetDuration)(int value) = 0;
    STDMETHOD(GetOriginal)(int* value) = 0;
    STDMETHOD(SetOriginal)(int value) = 0;
    STDMETHOD(GetCopyright)(int* value) = 0;
    STDMETHOD(SetCopyright)(int value) = 0;
    STDMETHOD(GetEnforceVBRmin)(int* value) = 0;
    STDMETHOD(SetEnforceVBRmin)(int value) = 0;
    STDMETHOD(GetVoiceMode)(int* value) = 0;
    STDMETHOD(SetVoiceMode)(int value) = 0;
    STDMETHOD(GetKeepAllFrequencies)(int* value) = 0;
    STDMETHOD(SetKeepAllFrequencies)(int value) = 0;
    STDMETHOD(GetStrictISO)(int* value) = 0;
    STDMETHOD(SetStrictISO)(int value) = 0;
    STDMETHOD(GetNoShortBlock)(int* value) = 0;
    STDMETHOD(SetNoShortBlock)(int value) = 0;
    STDMETHOD(GetTag)(int* value) = 0;
    STDMETHOD(SetTag)(int value) = 0;
    STDMETHOD(GetForceMS)(int* value) = 0;
    STDMETHOD(SetForceMS)(int value) = 0;
    STDMETHOD(GetModeFixed)(int* value) = 0;
    STDMETHOD(SetModeFixed)(int value) = 0;
    // block null: *size receives 92. Otherwise *size below 92 is raised to 92 and
    // the call fails; else the block is copied.
    STDMETHOD(GetSettings)(Mp3EncoderSettings* block, unsigned* size) = 0;
    STDMETHOD(SetSettings)(const Mp3EncoderSettings* block, int size) = 0;  // size must be 92
    STDMETHOD(SetDefaults)() = 0;                                           // needs a connected input
    STDMETHOD(ResetSettings)() = 0;                                         // the built-in settings
    STDMETHOD(SaveSettings)() = 0;  // to HKCU "SOFTWARE\kavrion\KV MP3 Encoder Filter"
    STDMETHOD(IsInputFormatSet)() = 0;
    STDMETHOD(ApplySettings)() = 0;  // renegotiates the output
};
