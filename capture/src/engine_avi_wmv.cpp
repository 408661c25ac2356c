// AVI recording (AVI Mux with optional compressors, File Writer) and WMV recording (WM
// ASF Writer configured from a ".prx" profile), built beside a preview branch.
#include "capture/capture_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "capture/compressor_list.h"
#include "dshow/wmsdk.h"
#include "win32/windows.h"

namespace {

const int kAviInterleaveMode = INTERLEAVE_NONE;
const int kAviMasterStream = 1;  // the audio stream sets the clock of the file

// A name or header text as UTF-16, cut at `maxChars` characters.
std::vector<WCHAR> ToWide(const char* text, size_t textBytes, int maxChars) {
    // The copy supplies the NUL that the length of -1 relies on. With maxChars 4, "Studio" gives n
    // = 7 and keep = 4, so the result is "Stud" and a NUL, five units. If the conversion fails,
    // the result is all NULs.
    const std::string bounded(text, strnlen(text, textBytes));
    std::vector<WCHAR> wide(static_cast<size_t>(maxChars) + 1, 0);
    const int n = MultiByteToWideChar(CP_ACP, 0, bounded.c_str(), -1, nullptr, 0);
    if (n <= 0) return wide;
    std::vector<WCHAR> all(static_cast<size_t>(n), 0);
    MultiByteToWideChar(CP_ACP, 0, bounded.c_str(), -1, all.data(), n);
    const size_t keep = std::min(static_cast<size_t>(n - 1), static_cast<size_t>(maxChars));
    std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), wide.begin());
    // The units past the copied text are still 0, so the last one kept is the NUL.
    wide.resize(keep + 1);
    return wide;
}

// The compressor of a list entry, added to the graph under its name; null when the index
// has no entry (the stream is then recorded as it comes).
template <class List>
IBaseFilter* AddCompressor(IGraphBuilder* graph, const List* list, int index, HRESULT* hr) {
    *hr = S_OK;
    // A missing entry leaves hr at S_OK. Callers must therefore tell "no compressor" from a
    // failure by hr, not by the null filter.
    if (index < 0 || !list) return nullptr;
    auto* entry = list->GetEntry(index);
    if (!entry || !entry->m_pMoniker) return nullptr;
    IBaseFilter* filter = nullptr;
    *hr = entry->m_pMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    if (FAILED(*hr) || !filter) {
        // A success code without a filter becomes E_FAIL, so that it is not taken for an absent
        // compressor.
        if (SUCCEEDED(*hr)) *hr = E_FAIL;
        return nullptr;
    }
    std::vector<WCHAR> name = ToWide(entry->m_name.GetString(), static_cast<size_t>(entry->m_name.GetLength()), 260);
    *hr = graph->AddFilter(filter, name.data());
    if (FAILED(*hr)) {
        filter->Release();
        return nullptr;
    }
    return filter;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. The answer of
// RemoveFilter is ignored, so a filter that did not get into the graph is released all the same.
void RemoveAndRelease(IGraphBuilder* graph, IBaseFilter*& filter) {
    if (!filter) return;
    graph->RemoveFilter(filter);
    filter->Release();
    filter = nullptr;
}

// Lets the user configure a video compressor that has settings of its own.
void OfferCompressorDialog(IBaseFilter* compressor, HWND owner) {
    IAMVfwCompressDialogs* dialogs = nullptr;
    if (FAILED(compressor->QueryInterface(IID_IAMVfwCompressDialogs, reinterpret_cast<void**>(&dialogs))) || !dialogs)
        return;
    // S_OK: the compressor has a dialog; S_FALSE: it has none.
    if (dialogs->ShowDialog(VfwCompressDialog_QueryConfig, owner) == S_OK)
        dialogs->ShowDialog(VfwCompressDialog_Config, owner);
    dialogs->Release();
}

}  // namespace

// ---- AVI ----

BOOL CCaptureEngine::BuildAviWriter(const char* path, int videoCodecIndex, int audioCodecIndex, IPin* videoPin,
                                    IPin* audioPin) {
    // Connects the video, directly or through a compressor, to mux input 0 and the audio likewise
    // to input 1, then the mux to the File Writer. videoPin is required; without audioPin the file
    // has no sound. The mux and the writer are kept in their members.
    if (!videoPin || !m_pGraph) return FALSE;
    if (FAILED(CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&m_pAviMux))) ||
        !m_pAviMux) {
        m_pAviMux = nullptr;
        return FALSE;
    }
    if (FAILED(m_pGraph->AddFilter(m_pAviMux, nullptr))) return FALSE;

    IBaseFilter* videoCompressor = nullptr;
    IBaseFilter* audioCompressor = nullptr;
    // Captures by reference and passes over null pointers, so one cleanup serves each exit below,
    // whatever has been created by then.
    auto fail = [&]() -> BOOL {
        RemoveAndRelease(m_pGraph, videoCompressor);
        RemoveAndRelease(m_pGraph, audioCompressor);
        RemoveAndRelease(m_pGraph, m_pFileWriter);
        return FALSE;
    };
    HRESULT hr = S_OK;

    videoCompressor = AddCompressor(m_pGraph, g_videoCodecList, videoCodecIndex, &hr);
    if (FAILED(hr)) return fail();
    if (videoCompressor) {
        if (FAILED(m_pGraph->Connect(videoPin, GetPin(videoCompressor, PINDIR_INPUT, 0)))) return fail();
        // Offered between the two connections: the compressor knows its input format by now, and
        // the choices made in the dialog are in place before its output format is agreed with the
        // mux.
        OfferCompressorDialog(videoCompressor, m_hVideoWnd);
        if (FAILED(ConnectPins(videoCompressor, 0, m_pAviMux, 0))) return fail();
    } else if (FAILED(m_pGraph->Connect(videoPin, GetPin(m_pAviMux, PINDIR_INPUT, 0)))) {
        return fail();
    }

    // The audio comes second because the mux offers a further input once input 0 is connected.
    if (audioPin) {
        audioCompressor = AddCompressor(m_pGraph, g_audioCodecList, audioCodecIndex, &hr);
        if (FAILED(hr)) return fail();
        if (audioCompressor) {
            if (FAILED(m_pGraph->Connect(audioPin, GetPin(audioCompressor, PINDIR_INPUT, 0))) ||
                FAILED(ConnectPins(audioCompressor, 0, m_pAviMux, 1)))
                return fail();
        } else if (FAILED(m_pGraph->Connect(audioPin, GetPin(m_pAviMux, PINDIR_INPUT, 1)))) {
            return fail();
        }
    }

    if (FAILED(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&m_pFileWriter))) ||
        !m_pFileWriter) {
        m_pFileWriter = nullptr;
        return fail();
    }
    if (FAILED(m_pGraph->AddFilter(m_pFileWriter, nullptr)) || FAILED(ConnectPins(m_pAviMux, 0, m_pFileWriter, 0)))
        return fail();
    ConfigureAviMux(m_pAviMux, kAviInterleaveMode, kAviMasterStream);
    WCHAR wide[MAX_PATH];
    IFileSinkFilter* sink = nullptr;
    if (!PathToWide(path, wide) ||
        FAILED(m_pFileWriter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink))) || !sink)
        return fail();
    hr = sink->SetFileName(wide, nullptr);
    sink->Release();
    if (FAILED(hr)) return fail();
    // The compressors stay in the graph, found again through its connections.
    if (videoCompressor) videoCompressor->Release();
    if (audioCompressor) audioCompressor->Release();
    return TRUE;
}

BOOL CCaptureEngine::BuildAviWriterByName(const char* path, CString videoCodecName, CString audioCodecName,
                                          IPin* videoPin, IPin* audioPin) {
    // Finds the first entry with an equal name, ignoring case. An unknown name gives -1, which
    // BuildAviWriter takes as no compressor, so that stream is recorded as it comes and the start
    // is not refused.
    auto exactIndex = [](auto* list, const CString& name) {
        if (!list) return -1;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetEntry(i)->m_name.CompareNoCase(name) == 0) return i;
        return -1;
    };
    return BuildAviWriter(path, exactIndex(g_videoCodecList, videoCodecName),
                          exactIndex(g_audioCodecList, audioCodecName), videoPin, audioPin);
}

HRESULT CCaptureEngine::FindVideoCompressorByName(CString name, IBaseFilter** filter) {
    return FindFilterByName(CLSID_VideoCompressorCategory, name, filter);
}

HRESULT CCaptureEngine::FindAudioCompressorByName(CString name, IBaseFilter** filter) {
    return FindFilterByName(CLSID_AudioCompressorCategory, name, filter);
}

// The settings are optional: a mux without these interfaces still gives S_OK, and so does one that
// refuses a value. Without IConfigAviMux the interleaving is not set either.
HRESULT CCaptureEngine::ConfigureAviMux(IBaseFilter* mux, int interleaveMode, int masterStream) {
    if (!mux) return E_POINTER;
    IConfigAviMux* config = nullptr;
    if (FAILED(mux->QueryInterface(IID_IConfigAviMux, reinterpret_cast<void**>(&config))) || !config) return S_OK;
    config->SetOutputCompatibilityIndex(TRUE);
    config->SetMasterStream(masterStream);
    config->Release();
    IConfigInterleaving* interleaving = nullptr;
    if (SUCCEEDED(mux->QueryInterface(IID_IConfigInterleaving, reinterpret_cast<void**>(&interleaving))) &&
        interleaving) {
        interleaving->put_Mode(static_cast<InterleavingMode>(interleaveMode));
        interleaving->Release();
    }
    return S_OK;
}

// ---- WMV ----

BOOL CCaptureEngine::ProfileFrameSize(const char* profilePath, int* width, int* height) {
    // Takes the size from the first video stream whose format block is a full VIDEOINFOHEADER; a
    // video stream without one is passed over. If none fits, the answer is FALSE and width and
    // height stay untouched.
    IWMProfile* profile = nullptr;
    if (FAILED(LoadProfileFromFile(profilePath, &profile)) || !profile) return FALSE;
    BOOL found = FALSE;
    DWORD count = 0;
    profile->GetStreamCount(&count);
    for (DWORD i = 0; i < count && !found; ++i) {
        IWMStreamConfig* config = nullptr;
        if (FAILED(profile->GetStream(i, &config)) || !config) continue;
        GUID type{};
        IWMMediaProps* props = nullptr;
        if (SUCCEEDED(config->GetStreamType(&type)) && IsEqualGUID(type, MEDIATYPE_Video) &&
            SUCCEEDED(config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props))) && props) {
            DWORD size = 0;
            // The first call, with null, only reports the size needed; the second fills the
            // buffer. The buffer is at least sizeof(WM_MEDIA_TYPE), so the structure can be read
            // even if a smaller size, or none, was reported.
            props->GetMediaType(nullptr, &size);
            std::vector<BYTE> buffer(size < sizeof(WM_MEDIA_TYPE) ? sizeof(WM_MEDIA_TYPE) : size);
            auto* media = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
            if (SUCCEEDED(props->GetMediaType(media, &size)) && IsEqualGUID(media->formattype, FORMAT_VideoInfo) &&
                media->pbFormat && media->cbFormat >= sizeof(VIDEOINFOHEADER)) {
                // biHeight is negative for a top-down picture: -480 is reported as 480.
                const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(media->pbFormat);
                *width = info->bmiHeader.biWidth;
                *height = std::abs(info->bmiHeader.biHeight);
                found = TRUE;
            }
            props->Release();
        }
        config->Release();
    }
    profile->Release();
    return found;
}

// On success the caller owns the profile. The text is needed only during LoadProfileByData, so the
// buffer, the file and the manager are all let go before the return.
HRESULT CCaptureEngine::LoadProfileFromFile(const char* path, IWMProfile** profile) {
    if (!profile) return E_POINTER;
    *profile = nullptr;
    IWMProfileManager* manager = nullptr;
    HRESULT hr = WMCreateProfileManager(&manager);
    if (FAILED(hr) || !manager) return FAILED(hr) ? hr : E_FAIL;

    // Only a file on disk is read: a pipe or device could block or never end.
    const DWORD attributes = path ? GetFileAttributes(path) : INVALID_FILE_ATTRIBUTES;
    // A path whose attributes cannot be read goes on to CreateFile, whose error then tells the
    // caller why it did not open.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        manager->Release();
        return E_FAIL;
    }
    HANDLE file = CreateFile(path ? path : "", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        hr = HRESULT_FROM_WIN32(GetLastError());
        manager->Release();
        return hr;
    }
    LARGE_INTEGER size = {};
    // The upper limit keeps the size within the DWORD that ReadFile takes, so the cast below loses
    // nothing.
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFF0LL) {
        CloseHandle(file);
        manager->Release();
        return E_FAIL;
    }
    // Zeroed, at least two bytes past the text and a whole number of UTF-16 units, so
    // that the text always ends in a NUL inside the buffer, whatever the file holds.
    const size_t bytes = static_cast<size_t>(size.QuadPart);
    // 5 bytes give 4 units, which is 8 bytes with 3 zero bytes after the text; an empty file still
    // gives 2 units.
    const size_t units = bytes / 2 + 2;
    WCHAR* buffer = new (std::nothrow) WCHAR[units]();
    if (!buffer) {
        CloseHandle(file);
        manager->Release();
        return E_OUTOFMEMORY;
    }
    DWORD read = 0;
    if (!ReadFile(file, buffer, static_cast<DWORD>(bytes), &read, nullptr)) {
        hr = HRESULT_FROM_WIN32(GetLastError());
    } else {
        // The bytes are handed on as UTF-16 without conversion, so the profile must be stored that
        // way on disk.
        hr = manager->LoadProfileByData(buffer, profile);
    }
    CloseHandle(file);
    delete[] buffer;
    manager->Release();
    return hr;
}

// A refused attribute does not stop the others, and the result stays S_OK.
HRESULT CCaptureEngine::SetHeaderAttributes(IWMHeaderInfo* headerInfo, const WmvStartBlock* block) {
    if (!headerInfo || !block) return E_POINTER;
    const struct {
        const WCHAR* name;
        const char* text;
        size_t size;
    } attributes[] = {
        {g_wszWMTitle, block->title, sizeof block->title},
        {g_wszWMAuthor, block->author, sizeof block->author},
        {g_wszWMDescription, block->description, sizeof block->description},
        {g_wszWMCopyright, block->copyright, sizeof block->copyright},
    };
    for (const auto& a : attributes) {
        // A field without its NUL is read up to the end of the field, not past it.
        std::vector<WCHAR> value = ToWide(a.text, a.size, 1024);
        // The length is in bytes and includes the NUL. At most 1024 characters and the NUL make
        // 2050 bytes, which fits the WORD.
        headerInfo->SetAttribute(0, a.name, WMT_TYPE_STRING, reinterpret_cast<const BYTE*>(value.data()),
                                 static_cast<WORD>(value.size() * sizeof(WCHAR)));
    }
    return S_OK;
}

// Sets the output file first, then the profile, the header texts and last the pins. The profile
// has to come before the pins because it decides which inputs the writer has. Once the writer
// exists, each failure goes through fail, which takes it out of the graph and releases it.
BOOL CCaptureEngine::BuildAsfWriter(const WmvStartBlock* block, IPin* videoPin, IPin* audioPin) {
    if (!block || !m_pGraph) return FALSE;
    if (FAILED(CoCreateInstance(CLSID_WMAsfWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&m_pAsfWriter))) ||
        !m_pAsfWriter) {
        m_pAsfWriter = nullptr;
        return FALSE;
    }
    auto fail = [&]() -> BOOL {
        RemoveAndRelease(m_pGraph, m_pAsfWriter);
        return FALSE;
    };

    WCHAR wide[MAX_PATH];
    std::string outputPath(block->outputPath, strnlen(block->outputPath, sizeof block->outputPath));
    IFileSinkFilter2* sink = nullptr;
    if (!PathToWide(outputPath.c_str(), wide) ||
        FAILED(m_pAsfWriter->QueryInterface(IID_IFileSinkFilter2, reinterpret_cast<void**>(&sink))) || !sink)
        return fail();
    HRESULT hr = sink->SetFileName(wide, nullptr);
    // An existing file of that name is replaced, not appended to.
    if (SUCCEEDED(hr)) hr = sink->SetMode(AM_FILE_OVERWRITE);
    sink->Release();
    if (FAILED(hr) || FAILED(m_pGraph->AddFilter(m_pAsfWriter, u"WMV Encoder"))) return fail();

    IConfigAsfWriter* config = nullptr;
    if (SUCCEEDED(m_pAsfWriter->QueryInterface(IID_IConfigAsfWriter, reinterpret_cast<void**>(&config))) && config) {
        std::string profilePath(block->profilePath, strnlen(block->profilePath, sizeof block->profilePath));
        IWMProfile* profile = nullptr;
        hr = LoadProfileFromFile(profilePath.c_str(), &profile);
        if (SUCCEEDED(hr) && profile) hr = config->ConfigureFilterUsingProfile(profile);
        else if (SUCCEEDED(hr)) hr = E_FAIL;
        if (profile) profile->Release();
        config->Release();
        if (FAILED(hr)) return fail();
    }

    IWMHeaderInfo* header = nullptr;
    if (FAILED(m_pAsfWriter->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&header))) || !header)
        return fail();
    SetHeaderAttributes(header, block);
    header->Release();

    // Input 1 takes the video and input 0 the audio, the reverse of the AVI Mux above. Video is
    // required, audio is not.
    if (!videoPin || FAILED(m_pGraph->Connect(videoPin, GetPin(m_pAsfWriter, PINDIR_INPUT, 1)))) return fail();
    if (audioPin && FAILED(m_pGraph->Connect(audioPin, GetPin(m_pAsfWriter, PINDIR_INPUT, 0)))) return fail();
    return TRUE;
}

// ---- the graphs of both ----

BOOL CCaptureEngine::BuildFileRecording(const char* path, int videoCodecIndex, int audioCodecIndex,
                                        const WmvStartBlock* block) {
    // The format is picked here for all three graphs below, which are DV, VP and the ordinary one:
    // a block means WMV, which ignores the path and the indexes, and null means AVI.
    auto buildWriter = [&](IPin* video, IPin* audio, int vIndex, int aIndex) -> BOOL {
        return block ? BuildAsfWriter(block, video, audio) : BuildAviWriter(path, vIndex, aIndex, video, audio);
    };
    // The preview takes output 1 of the video tee, since output 0 feeds the writer. The && chain
    // creates each filter just before it is connected and stops at the first failure, so the order
    // of its terms matters.
    auto previewBranch = [&](BOOL downSample) -> BOOL {
        IBaseFilter* feed = m_pVideoTee;
        int feedPin = 1;
        if (downSample) {
            if (!CreateDownSample() || FAILED(ConnectPins(m_pVideoTee, 1, m_pDownSample, 0))) return FALSE;
            feed = m_pDownSample;
            feedPin = 0;
        }
        return CreateColorConverter() && SUCCEEDED(ConnectPins(feed, feedPin, m_pColorConverter, 0)) &&
               CreateVideoRenderer() && SUCCEEDED(ConnectPins(m_pColorConverter, 0, m_pVideoRenderer, 0));
    };

    if (m_isDv == 1) {
        // DV is written as it comes: no compressor whatever the indexes say.
        IBaseFilter* source = RecordingVideoSource();
        // DV carries picture and sound in one stream, so the sound comes from the splitter and not
        // from an audio capture filter. A negative DvAudioPin falls back to splitter output 1.
        const int audioPin = DvAudioPin();
        if (!source || !m_pDvSplitter || !CreateVideoTee() ||
            FAILED(ConnectPins(source, FirstVideoPin(source), m_pVideoTee, 0)) || !CreateAudioTee() ||
            FAILED(ConnectPins(m_pDvSplitter, audioPin < 0 ? 1 : audioPin, m_pAudioTee, 0)))
            return FALSE;
        if (!buildWriter(GetPin(m_pVideoTee, PINDIR_OUTPUT, 0), GetPin(m_pAudioTee, PINDIR_OUTPUT, 0), -1, -1))
            return FALSE;
        return previewBranch(m_downSampleActive) && CreateAudioRenderer() &&
               SUCCEEDED(ConnectPins(m_pAudioTee, 1, m_pAudioRenderer, 0));
    }

    if (IsVpDevice()) {
        // There is no tee in this graph: output 0 of the capture filter goes straight to the
        // writer, and the preview comes from its separate VP pin. Without an audio capture filter
        // the pin is null and no audio is connected to the writer.
        IPin* audio = m_pAudioCapture ? GetPin(m_pAudioCapture, PINDIR_OUTPUT, 0) : nullptr;
        if (!buildWriter(GetPin(m_pVideoCapture, PINDIR_OUTPUT, 0), audio, videoCodecIndex, audioCodecIndex))
            return FALSE;
        if (!m_pOverlayMixer) {
            if (FAILED(CoCreateInstance(CLSID_OverlayMixer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(&m_pOverlayMixer))) ||
                !m_pOverlayMixer) {
                m_pOverlayMixer = nullptr;
                return FALSE;
            }
            m_pGraph->AddFilter(m_pOverlayMixer, u"Overlay");
        }
        SetMixerAspectStretched(m_pOverlayMixer);
        IPin* vp = GetPin(m_pVideoCapture, PINDIR_OUTPUT, FindPinByName(m_pVideoCapture, PINDIR_OUTPUT, u"VP"));
        // RenderStream has success codes other than S_OK; here they count as failure.
        return vp && m_pBuilder && m_pBuilder->RenderStream(nullptr, vp, m_pOverlayMixer, nullptr) == S_OK;
    }

    IBaseFilter* source = RecordingVideoSource();
    if (!source || !CreateVideoTee() || FAILED(ConnectPins(source, FirstVideoPin(source), m_pVideoTee, 0)))
        return FALSE;
    IBaseFilter* feed = nullptr;
    int feedPin = 0;
    // The sound comes either from an audio pin of the video device itself or from the separate
    // audio capture filter by way of the ACM wrapper. Both paths end at the audio tee, and for the
    // wrapper feedPin stays 0.
    if (m_deviceAudio) {
        feed = m_pVideoCapture;
        feedPin = FirstAudioPin(m_pVideoCapture);
    } else {
        // The format is set before the audio capture filter is connected, because a connection
        // fixes the media type.
        SetAudioCaptureFormat(2, 2, 48000);
        if (!CreateAcmWrapper() || FAILED(ConnectPins(m_pAudioCapture, 0, m_pAcmWrapper, 0))) return FALSE;
        feed = m_pAcmWrapper;
    }
    if (!CreateAudioTee() || FAILED(ConnectPins(feed, feedPin, m_pAudioTee, 0))) return FALSE;
    if (!buildWriter(GetPin(m_pVideoTee, PINDIR_OUTPUT, 0), GetPin(m_pAudioTee, PINDIR_OUTPUT, 0), videoCodecIndex,
                     audioCodecIndex))
        return FALSE;
    // No down-sampling in this chain's preview.
    if (!previewBranch(FALSE)) return FALSE;
    // Only in these two cases is the sound also played while recording. Otherwise output 1 of the
    // audio tee stays unconnected and the sound goes to the file alone.
    if (m_audioMode == CAPTURE_AUDIO_USB || m_deviceAudio)
        return CreateAudioRenderer() && SUCCEEDED(ConnectPins(m_pAudioTee, 1, m_pAudioRenderer, 0));
    return TRUE;
}

// A value from AnswerBeforeRecording is the final answer and nothing is built. RunRecording is
// reached only with a complete graph; a build that stops halfway goes to AbandonStart first.
BOOL CCaptureEngine::StartAvi(const char* path, int videoCodecIndex, int audioCodecIndex) {
    if (const std::optional<BOOL> answer = AnswerBeforeRecording()) return *answer;
    if (!BuildFileRecording(path, videoCodecIndex, audioCodecIndex, nullptr)) {
        AbandonStart();
        return FALSE;
    }
    return RunRecording(CAPTURE_KIND_AVI);
}

BOOL CCaptureEngine::StartWmv(const WmvStartBlock* block) {
    if (const std::optional<BOOL> answer = AnswerBeforeRecording()) return *answer;
    // A null block has to be stopped here, because BuildFileRecording would take it for an AVI
    // recording. The two -1 indexes have no effect on WMV.
    if (!block || !BuildFileRecording(nullptr, -1, -1, block)) {
        AbandonStart();
        return FALSE;
    }
    return RunRecording(CAPTURE_KIND_WMV);
}
