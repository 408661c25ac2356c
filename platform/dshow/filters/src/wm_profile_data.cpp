// What a Windows Media profile says, read from its ".prx" XML text.
#include "wm_profile_data.h"
#include <cstring>
#include "wm_xml.h"

namespace dshow::filters {

namespace {

// Turns profile text into stream descriptions and turns those into DirectShow media types.
// ParseProfile walks the XML tree and passes each stream element to Stream, which reads the common
// attributes and then hands over to Video or Audio. The small readers above them check syntax and
// range and report failure as false, which rejects the whole profile. StreamMediaType works from a
// filled description, whether it was parsed or comes from DefaultProfile, and IsWritableStream
// applies narrower limits than the parser does.
const int kMaxStreams = 63;
// A stream's name and connection name are counted with their NUL in a WORD.
const size_t kMaxStreamNameUnits = 0xFFFE;

// Reads plain decimal digits with an optional leading minus; a plus sign, spaces, an empty text or
// a lone "-" fail. A null text fails too, which is how a missing required attribute is caught. out
// is written only on success.
bool Number(const std::u16string* text, long long lowest, long long highest, long long* out) {
    if (!text || text->empty() || text->size() > 19) return false;
    size_t i = 0;
    bool negative = (*text)[0] == u'-';
    if (negative) i = 1;
    if (i == text->size()) return false;
    long long value = 0;
    for (; i < text->size(); ++i) {
        char16_t c = (*text)[i];
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
        // Checked after every digit, so the next step reaches at most about ten times this cap and
        // cannot overflow. A bound passed as highest has to stay below it to have an effect.
        if (value > 1000000000000LL) return false;
    }
    if (negative) value = -value;
    if (value < lowest || value > highest) return false;
    *out = value;
    return true;
}

template <typename T>
bool Field(const XmlElement& e, std::u16string_view name, long long lowest, long long highest, T* out) {
    // The range is checked on the wide value before the cast, so the bounds given must fit T or
    // the cast would cut the number short.
    long long value = 0;
    if (!Number(e.Attribute(name), lowest, highest, &value)) return false;
    *out = static_cast<T>(value);
    return true;
}

// The same, but an absent attribute keeps the default.
template <typename T>
bool OptionalField(const XmlElement& e, std::u16string_view name, long long lowest, long long highest, T* out) {
    // Only absence is forgiven: without quality the field keeps its 0, but quality="101" still
    // fails the profile.
    return !e.Attribute(name) || Field(e, name, lowest, highest, out);
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads exactly the first digits characters and ignores what follows, so the caller checks the
// separators. More than 16 digits would push the first ones out of the value.
bool Hex(std::u16string_view text, size_t digits, uint64_t* out) {
    if (text.size() < digits) return false;
    uint64_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int d = HexDigit(text[i]);
        if (d < 0) return false;
        value = value << 4 | static_cast<uint64_t>(d);
    }
    *out = value;
    return true;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
bool Guid(const std::u16string* text, GUID* out) {
    // 38 is 32 hex digits, four dashes and two braces. out may be partly filled when a later group
    // fails, so it counts only if the result is true.
    if (!text || text->size() != 38) return false;
    std::u16string_view t(*text);
    if (t[0] != u'{' || t[37] != u'}' || t[9] != u'-' || t[14] != u'-' || t[19] != u'-' || t[24] != u'-') return false;
    uint64_t v = 0;
    if (!Hex(t.substr(1), 8, &v)) return false;
    out->Data1 = static_cast<DWORD>(v);
    if (!Hex(t.substr(10), 4, &v)) return false;
    out->Data2 = static_cast<WORD>(v);
    if (!Hex(t.substr(15), 4, &v)) return false;
    out->Data3 = static_cast<WORD>(v);
    // Offsets of the last eight bytes in the text. They step by two, except from 22 to 25, where
    // the dash at 24 is skipped.
    const size_t bytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!Hex(t.substr(bytes[i]), 2, &v)) return false;
        out->Data4[i] = static_cast<BYTE>(v);
    }
    return true;
}

// A FOURCC as its four characters ("WMV2") or as a number.
bool FourCc(const std::u16string* text, DWORD* out) {
    if (!text) return false;
    // The first character decides: "WMV2" starts with a letter that is no hex digit and is taken
    // as a code, while "1234" is read as the number 1234.
    if (text->size() == 4 && HexDigit((*text)[0]) < 0) {
        DWORD value = 0;
        // Goes from the last character to the first so that the first ends in the lowest byte, as
        // MAKEFOURCC does: "WMV2" gives 0x32564D57.
        for (int i = 3; i >= 0; --i) {
            char16_t c = (*text)[static_cast<size_t>(i)];
            if (c < 0x20 || c > 0x7e) return false;
            value = value << 8 | static_cast<DWORD>(c);
        }
        *out = value;
        return true;
    }
    long long value = 0;
    if (!Number(text, 0, 0xFFFFFFFFLL, &value)) return false;
    *out = static_cast<DWORD>(value);
    return true;
}

// A missing attribute means no codec data and is not an error. Two hex digits make a byte, so an
// odd length fails and 512 characters give the maximum of 256 bytes.
bool CodecData(const std::u16string* text, std::vector<BYTE>* out) {
    out->clear();
    if (!text) return true;
    if (text->size() % 2 || text->size() > 512) return false;
    for (size_t i = 0; i < text->size(); i += 2) {
        int hi = HexDigit((*text)[i]), lo = HexDigit((*text)[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<BYTE>(hi << 4 | lo));
    }
    return true;
}

// Needs s->subtype to be filled already, which Stream does before calling.
bool Video(const XmlElement& config, const XmlElement& type, WmStreamInfo* s) {
    const XmlElement* vih = type.Child(u"videoinfoheader");
    // A missing videoinfoheader leaves bih null as well, so the one test below covers both
    // elements.
    const XmlElement* bih = vih ? vih->Child(u"bitmapinfoheader") : nullptr;
    if (!bih) return false;
    // From 1000 frames a second to one frame in ten seconds.
    if (!Field(*vih, u"avgtimeperframe", 10000, 100000000, &s->frameTime)) return false;
    if (!Field(*bih, u"biwidth", 16, 4096, &s->width) || !Field(*bih, u"biheight", 16, 4096, &s->height)) return false;
    if (s->width % 2 || s->height % 2) return false;
    // A subtype built from a FOURCC carries it in Data1, so this is the default when bicompression
    // is absent; a bicompression that is present but malformed still fails.
    s->compression = s->subtype.Data1;
    if (bih->Attribute(u"bicompression") && !FourCc(bih->Attribute(u"bicompression"), &s->compression)) return false;
    if (const XmlElement* props = config.Child(u"videomediaprops")) {
        // The upper bound is one hour in 100 ns units. Without the element or the attribute the
        // spacing stays 0.
        if (!OptionalField(*props, u"maxkeyframespacing", 0, 36000000000LL, &s->keyFrameSpacing)) return false;
        if (!OptionalField(*props, u"quality", 0, 100, &s->quality)) return false;
    }
    return true;
}

bool Audio(const XmlElement& type, WmStreamInfo* s) {
    const XmlElement* wfx = type.Child(u"waveformatex");
    if (!wfx) return false;
    WAVEFORMATEX& w = s->wave;
    if (!Field(*wfx, u"wFormatTag", 0, 0xFFFF, &w.wFormatTag)) return false;
    if (!Field(*wfx, u"nChannels", 1, 8, &w.nChannels)) return false;
    if (!Field(*wfx, u"nSamplesPerSec", 1000, 192000, &w.nSamplesPerSec)) return false;
    if (!Field(*wfx, u"nAvgBytesPerSec", 1, 10000000, &w.nAvgBytesPerSec)) return false;
    if (!Field(*wfx, u"nBlockAlign", 1, 0xFFFF, &w.nBlockAlign)) return false;
    if (!OptionalField(*wfx, u"wBitsPerSample", 0, 32, &w.wBitsPerSample)) return false;
    if (!CodecData(wfx->Attribute(u"codecdata"), &s->codecData)) return false;
    // Taken from the bytes actually read, so it matches the codec data that StreamMediaType puts
    // behind the structure.
    w.cbSize = static_cast<WORD>(s->codecData.size());
    return true;
}

bool Stream(const XmlElement& config, WmStreamInfo* s) {
    GUID major{};
    if (!Guid(config.Attribute(u"majortype"), &major)) return false;
    // video is false by default, so only the video case sets it; a major type other than these two
    // rejects the profile.
    if (IsEqualGUID(major, MEDIATYPE_Video)) s->video = true;
    else if (!IsEqualGUID(major, MEDIATYPE_Audio)) return false;
    if (!Field(config, u"streamnumber", 1, kMaxStreams, &s->number)) return false;
    if (!Field(config, u"bitrate", 1, 200000000, &s->bitrate)) return false;
    // -1 stands for "the writer's default".
    long long window = 0;
    if (config.Attribute(u"bufferwindow") && !Number(config.Attribute(u"bufferwindow"), -1, 3600000, &window))
        return false;
    // In the unsigned field -1 becomes 0xFFFFFFFF, and that is what GetBufferWindow returns. An
    // absent attribute gives 0, and the largest window accepted is one hour.
    s->bufferWindow = static_cast<DWORD>(window);
    if (const std::u16string* name = config.Attribute(u"streamname")) s->name = *name;
    if (const std::u16string* input = config.Attribute(u"inputname")) s->connection = *input;
    if (s->name.size() > kMaxStreamNameUnits || s->connection.size() > kMaxStreamNameUnits) return false;
    const XmlElement* type = config.Child(u"wmmediatype");
    if (!type || !Guid(type->Attribute(u"subtype"), &s->subtype)) return false;
    return s->video ? Video(config, *type, s) : Audio(*type, s);
}

}  // namespace

// The pointer leads into the streams vector and is no longer valid once streams are added or
// removed.
const WmStreamInfo* WmProfileData::StreamByNumber(WORD number) const {
    for (const WmStreamInfo& s : streams)
        if (s.number == number) return &s;
    return nullptr;
}

HRESULT ParseProfile(std::u16string_view text, WmProfileData* out) {
    CheckPointer(out, E_POINTER);
    size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos) text = text.substr(0, nul);
    // A leading byte order mark is not part of the XML, so it is dropped before parsing.
    if (!text.empty() && text[0] == u'\xFEFF') text.remove_prefix(1);
    XmlElement root;
    if (!ParseXml(text, &root) || !SameNameNoCase(root.name, u"profile")) return NS_E_INVALID_PROFILE;
    // Filled as a local and moved to out only at the end, so a failure leaves the caller's data as
    // it was.
    WmProfileData profile;
    if (!Field(root, u"version", 0, 0xFFFFFFFFLL, &profile.version)) return NS_E_INVALID_PROFILE;
    if (const std::u16string* name = root.Attribute(u"name")) profile.name = *name;
    if (const std::u16string* description = root.Attribute(u"description")) profile.description = *description;
    for (const XmlElement& child : root.children) {
        if (!SameNameNoCase(child.name, u"streamconfig")) continue;
        WmStreamInfo stream;
        // The number is looked up before the stream is added, so a match means a duplicate. With
        // numbers limited to 1 to 63, this also keeps a profile to 63 streams.
        if (!Stream(child, &stream) || profile.StreamByNumber(stream.number)) return NS_E_INVALID_PROFILE;
        profile.streams.push_back(std::move(stream));
    }
    if (profile.streams.empty()) return NS_E_INVALID_PROFILE;
    *out = std::move(profile);
    return S_OK;
}

const WmProfileData& DefaultProfile() {
    // Built on the first call; the language makes that initialisation safe across threads, and
    // later calls return the same object.
    static const WmProfileData profile = [] {
        WmProfileData p;
        p.name = u"Default";
        p.description = u"Windows Media Audio 2 and Windows Media Video 8, 320 x 240";
        WmStreamInfo audio;
        audio.number = 1;
        audio.name = u"Audio Stream";
        audio.connection = u"Audio409";
        audio.bitrate = 64000;
        audio.bufferWindow = 3000;
        audio.subtype = WMMEDIASUBTYPE_WMAudioV8;
        // The fields are in structure order: tag, channels, sample rate, bytes per second, block
        // size, bits, extra size. 8000 bytes per second are the 64000 bits per second given above.
        audio.wave = {WAVE_FORMAT_WMAUDIO2, 2, 44100, 8000, 2973, 16, 0};
        WmStreamInfo video;
        video.video = true;
        video.number = 2;
        video.name = u"Video Stream";
        video.connection = u"Video409";
        video.bitrate = 400000;
        video.bufferWindow = 3000;
        video.subtype = WMMEDIASUBTYPE_WMV2;
        video.compression = MAKEFOURCC('W', 'M', 'V', '2');
        video.width = 320;
        video.height = 240;
        // 10000000 / 333667 is about 29.97 frames a second; the key frame spacing below is 8
        // seconds.
        video.frameTime = 333667;
        video.keyFrameSpacing = 80000000;
        video.quality = 75;
        p.streams = {audio, video};
        return p;
    }();
    return profile;
}

// A profile can parse and still fail here: Audio accepts up to 8 channels and 192000 samples a
// second, but this allows 2 and 48000.
bool IsWritableStream(const WmStreamInfo& s) {
    if (s.video) return IsEqualGUID(s.subtype, WMMEDIASUBTYPE_WMV2);
    return IsEqualGUID(s.subtype, WMMEDIASUBTYPE_WMAudioV8) && s.wave.wFormatTag == WAVE_FORMAT_WMAUDIO2 &&
           s.wave.nChannels <= 2 && s.wave.nSamplesPerSec >= 8000 && s.wave.nSamplesPerSec <= 48000 &&
           s.wave.nAvgBytesPerSec >= 3000;  // the encoder needs 24 kbit/s at least
}

// Has no result to report failure with: if the format block cannot be allocated, mt is left with
// its type and subtype but no format.
void StreamMediaType(const WmStreamInfo& s, CMediaType* mt) {
    mt->InitMediaType();
    mt->SetSubtype(&s.subtype);
    if (s.video) {
        mt->SetType(&MEDIATYPE_Video);
        mt->SetFormatType(&FORMAT_VideoInfo);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!vih) return;
        // Only some fields are set below; the rest, such as the image size, have to read as zero.
        std::memset(vih, 0, sizeof *vih);
        vih->rcSource = {0, 0, s.width, s.height};
        vih->rcTarget = vih->rcSource;
        vih->dwBitRate = s.bitrate;
        vih->AvgTimePerFrame = s.frameTime;
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih->bmiHeader.biWidth = s.width;
        vih->bmiHeader.biHeight = s.height;
        vih->bmiHeader.biPlanes = 1;
        vih->bmiHeader.biBitCount = 24;
        vih->bmiHeader.biCompression = s.compression;
        mt->SetTemporalCompression(TRUE);
        // Compressed frames differ in length, so no fixed sample size is given; audio below comes
        // in blocks of nBlockAlign bytes.
        mt->SetVariableSize();
    } else {
        mt->SetType(&MEDIATYPE_Audio);
        mt->SetFormatType(&FORMAT_WaveFormatEx);
        size_t size = sizeof(WAVEFORMATEX) + s.codecData.size();
        BYTE* format = mt->AllocFormatBuffer(static_cast<ULONG>(size));
        if (!format) return;
        // Works on a copy so that cbSize can be set from the codec data even when the description
        // was filled by hand. With 10 codec bytes the block is 18 + 10 = 28 bytes and cbSize is
        // 10.
        WAVEFORMATEX wave = s.wave;
        wave.cbSize = static_cast<WORD>(s.codecData.size());
        std::memcpy(format, &wave, sizeof wave);
        if (!s.codecData.empty()) std::memcpy(format + sizeof wave, s.codecData.data(), s.codecData.size());
        mt->SetSampleSize(s.wave.nBlockAlign);
    }
}

}  // namespace dshow::filters
