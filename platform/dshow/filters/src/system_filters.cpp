// The table of system filters this library offers, registered when it loads.
#include "dshow/filters.h"
#include "dshow/streams.h"
#include "acm_wrapper.h"
#include "asf_writer.h"
#include "audio_renderer.h"
#include "async_reader.h"
#include "avi_mux.h"
#include "compressor_registration.h"
#include "dv_decoder.h"
#include "dv_splitter.h"
#include "file_writer.h"
#include "inf_tee.h"
#include "media_decoder.h"
#include "null_renderer.h"
#include "overlay_mixer.h"
#include "smart_tee.h"
#include "video_renderer.h"

namespace dshow::filters {
namespace {

// GUID_NULL as major type and subtype is the wildcard, so a pin with this list is registered for
// whatever type comes along.
const AMOVIESETUP_MEDIATYPE kAnyType[] = {{&GUID_NULL, &GUID_NULL}};

// The four flags of a pin are, in order: rendered, output, zero instances allowed, many instances
// allowed. Only the tee's Output sets the last one, as it can be there more than once.
const AMOVIESETUP_PIN kTeePins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kAnyType},
    {u"Output", FALSE, TRUE, FALSE, TRUE, &CLSID_NULL, nullptr, 1, kAnyType},
};
// MERIT_DO_NOT_USE keeps a filter out of automatic graph building, so an application has to add it
// itself. The number before the pin table is that table's length and has to change with it.
const AMOVIESETUP_FILTER kInfTee = {&CLSID_InfTee, u"Infinite Pin Tee Filter", MERIT_DO_NOT_USE, 2, kTeePins};

// The three entries match the fixed pin count of SmartTee, so no pin here is marked as allowing
// many instances.
const AMOVIESETUP_PIN kSmartTeePins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kAnyType},
    {u"Capture", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kAnyType},
    {u"Preview", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kAnyType},
};
const AMOVIESETUP_FILTER kSmartTee = {&CLSID_SmartTee, u"Smart Tee", MERIT_DO_NOT_USE, 3, kSmartTeePins};

// The first flag is TRUE because the stream ends here: the pin renders its input and has no output
// to pass it to.
const AMOVIESETUP_PIN kNullRendererPins[] = {
    {u"In", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kAnyType},
};
const AMOVIESETUP_FILTER kNullRenderer = {&CLSID_NullRenderer, u"Null Renderer", MERIT_DO_NOT_USE, 1,
                                          kNullRendererPins};

// A byte stream of any subtype: what the file writer takes and the file source gives.
const AMOVIESETUP_MEDIATYPE kStreamType[] = {{&MEDIATYPE_Stream, &GUID_NULL}};
// Narrower than kStreamType but still of the same major type, so the mux's output fits the file
// writer's input.
const AMOVIESETUP_MEDIATYPE kAviType[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_Avi}};

const AMOVIESETUP_PIN kFileWriterPins[] = {
    {u"in", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kStreamType},
};
const AMOVIESETUP_FILTER kFileWriter = {&CLSID_FileWriter, u"File writer", MERIT_DO_NOT_USE, 1, kFileWriterPins};

// Input allows many instances, one for each stream to be muxed, while there is a single output.
const AMOVIESETUP_PIN kAviMuxPins[] = {
    {u"Input", FALSE, FALSE, FALSE, TRUE, &CLSID_NULL, nullptr, 1, kAnyType},
    {u"AVI Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kAviType},
};
const AMOVIESETUP_FILTER kAviMux = {&CLSID_AviDest, u"AVI Mux", MERIT_DO_NOT_USE, 2, kAviMuxPins};

const AMOVIESETUP_MEDIATYPE kVideoType[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_PIN kVideoRendererPins[] = {
    {u"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kVideoType},
};
// One above MERIT_PREFERRED, so rendering a video pin tries this filter before those registered at
// exactly MERIT_PREFERRED.
const AMOVIESETUP_FILTER kVideoRenderer = {&CLSID_VideoRenderer, u"Video Renderer", MERIT_PREFERRED + 1, 1,
                                           kVideoRendererPins};
// Shares the pins of the plain renderer, but its merit leaves automatic rendering to that one;
// this one is used when asked for by its class.
const AMOVIESETUP_FILTER kMixingRenderer = {&CLSID_VideoMixingRenderer, u"Video Mixing Renderer", MERIT_DO_NOT_USE, 1,
                                            kVideoRendererPins};

const AMOVIESETUP_MEDIATYPE kOverlayType[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_Overlay}};
const AMOVIESETUP_PIN kOverlayMixerPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kVideoType},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kOverlayType},
};
// MERIT_UNLIKELY still lies above MERIT_DO_NOT_USE: the filter can be picked automatically, but
// after those of normal or preferred merit.
const AMOVIESETUP_FILTER kOverlayMixer = {&CLSID_OverlayMixer, u"Overlay Mixer", MERIT_UNLIKELY, 2, kOverlayMixerPins};

// The audio renderers are registered for PCM alone; other audio needs a filter before them whose
// output is PCM, such as the ACM Wrapper below.
const AMOVIESETUP_MEDIATYPE kPcmType[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_PIN kAudioRendererPins[] = {
    {u"Audio Input pin (rendered)", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPcmType},
};
// Listed among the audio renderers as the default device, and as "Audio Renderer" among
// the ordinary filters so that rendering a PCM pin finds it.
const AMOVIESETUP_FILTER kDirectSoundRenderer = {&CLSID_DSoundRender, u"Default DirectSound Device", MERIT_PREFERRED, 1,
                                                 kAudioRendererPins};
const AMOVIESETUP_FILTER kWaveOutRenderer = {&CLSID_AudioRender, u"Audio Renderer", MERIT_PREFERRED, 1,
                                             kAudioRendererPins};

const AMOVIESETUP_MEDIATYPE kAudioType[] = {{&MEDIATYPE_Audio, &GUID_NULL}};
// Any audio subtype goes in and PCM comes out, which is what lets automatic building place this
// filter between compressed audio and a renderer.
const AMOVIESETUP_PIN kAcmPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kAudioType},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPcmType},
};
const AMOVIESETUP_FILTER kAcmWrapper = {&CLSID_ACMWrapper, u"ACM Wrapper", MERIT_NORMAL, 2, kAcmPins};

const AMOVIESETUP_PIN kAsyncReaderPins[] = {
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kStreamType},
};
const AMOVIESETUP_FILTER kAsyncReader = {&CLSID_AsyncReader, u"File Source (Async.)", MERIT_UNLIKELY, 1,
                                         kAsyncReaderPins};
// Two types on one pin entry, so the Output entry below gives 2 as its type count where the other
// pins give 1.
const AMOVIESETUP_MEDIATYPE kDecodedTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
                                               {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_PIN kMediaDecoderPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kStreamType},
    {u"Output", FALSE, TRUE, FALSE, TRUE, &CLSID_NULL, nullptr, 2, kDecodedTypes},
};
const AMOVIESETUP_FILTER kMediaDecoder = {&CLSID_MediaStreamDecoder, u"Media Stream Decoder", MERIT_NORMAL, 2,
                                          kMediaDecoderPins};

// Registered for the dvsd subtype only; the decoder's output is declared as RGB32 only.
const AMOVIESETUP_MEDIATYPE kDvTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_dvsd}};
const AMOVIESETUP_MEDIATYPE kRgbType[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
const AMOVIESETUP_PIN kDvDecoderPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kDvTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kRgbType},
};
const AMOVIESETUP_FILTER kDvDecoder = {&CLSID_DVVideoCodec, u"DV Video Decoder", MERIT_PREFERRED, 2, kDvDecoderPins};

// One row of the registration table: the description, the factory that makes the filter, and the
// category to list it in.
struct SystemFilter {
    const AMOVIESETUP_FILTER* setup;
    HRESULT (*create)(LPUNKNOWN, REFIID, void**);
    const CLSID* category;  // null: the legacy filter category
};

// A new filter needs its setup data, a Create function of this signature and a row here. The rows
// hold addresses, so the setup data has to be static. The DirectSound renderer is the one row with
// a category of its own.
const SystemFilter kSystemFilters[] = {
    {&kInfTee, &InfTee::Create, nullptr},
    {&kSmartTee, &SmartTee::Create, nullptr},
    {&kNullRenderer, &NullRenderer::Create, nullptr},
    {&kFileWriter, &FileWriter::Create, nullptr},
    {&kAviMux, &AviMux::Create, nullptr},
    {&kVideoRenderer, &VideoRenderer::CreateVideoRenderer, nullptr},
    {&kMixingRenderer, &VideoRenderer::CreateMixingRenderer, nullptr},
    {&kOverlayMixer, &OverlayMixer::Create, nullptr},
    {&kDirectSoundRenderer, &AudioRenderer::CreateDirectSound, &CLSID_AudioRendererCategory},
    {&kWaveOutRenderer, &AudioRenderer::CreateWaveOut, nullptr},
    {&kAcmWrapper, &AcmWrapper::Create, nullptr},
    {&kAsyncReader, &AsyncReader::Create, nullptr},
    {&kMediaDecoder, &MediaDecoder::Create, nullptr},
    {&kDvDecoder, &DvDecoder::Create, nullptr},
    {&kAsfWriterSetup, &AsfWriter::Create, nullptr},
    {&kDvSplitterSetup, &DvSplitter::Create, nullptr},
};

// A row that fails doesn't stop the rest from being registered. The last failure is what gets
// returned: if the third and the seventh row fail, the caller sees the seventh's code.
HRESULT RegisterAll() {
    HRESULT result = S_OK;
    // The compressors are registered apart from the table, and their outcome doesn't enter the
    // result.
    RegisterCompressors();
    for (const SystemFilter& f : kSystemFilters) {
        HRESULT hr = RegisterBuiltinFilter(f.setup, f.create, f.category);
        if (FAILED(hr)) result = hr;
    }
    return result;
}

// Initialising this constant is what runs the registration at load. It stays below the tables
// because objects at namespace scope in one source file are initialised from top to bottom.
const HRESULT kRegisteredAtLoad = RegisterAll();

}  // namespace
}  // namespace dshow::filters

namespace dshow {

HRESULT RegisterSystemFilters() {
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together; later calls return the same result without registering again.
    static const HRESULT once = filters::RegisterAll();
    (void)filters::kRegisteredAtLoad;
    return once;
}

}  // namespace dshow
