// The settings interface: one field per getter and setter, the setters' quirks, the
// defaults, persistence in a stream, the registry save and renegotiation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "encoder_graph.h"
#include "win32/registry.h"

namespace {

using mp3enc_test::EncoderGraph;
using mp3enc_test::PcmFormat;

class Mp3EncoderSettingsTest : public EncoderGraph {};

using Getter = HRESULT (STDMETHODCALLTYPE IMp3EncoderSettings::*)(int*);
using Setter = HRESULT (STDMETHODCALLTYPE IMp3EncoderSettings::*)(int);
// Ties a getter and a setter to the structure member they should reach. Member pointers let one
// loop run the same checks on every row.
struct FieldCase {
    const char* name;
    Getter get;
    Setter set;
    int32_t Mp3EncoderSettings::*field;
    int builtIn;
};
using I = IMp3EncoderSettings;
using S = Mp3EncoderSettings;
// Variable and PES have no row because their setters do not store the number they are given, so
// the 777 round trip would fail. Reserved is looked at only through the whole block.
const FieldCase kFields[] = {
    {"BitRate", &I::GetBitRate, &I::SetBitRate, &S::BitRate, 128},
    {"VariableMin", &I::GetVariableMin, &I::SetVariableMin, &S::VariableMin, 80},
    {"VariableMax", &I::GetVariableMax, &I::SetVariableMax, &S::VariableMax, 160},
    {"Quality", &I::GetQuality, &I::SetQuality, &S::Quality, 5},
    {"VBRQuality", &I::GetVBRQuality, &I::SetVBRQuality, &S::VBRQuality, 4},
    {"SampleRate", &I::GetSampleRate, &I::SetSampleRate, &S::SampleRate, 44100},
    {"StereoMode", &I::GetStereoMode, &I::SetStereoMode, &S::StereoMode, 1},
    {"CRC", &I::GetCRC, &I::SetCRC, &S::CRC, 0},
    {"ForceMono", &I::GetForceMono, &I::SetForceMono, &S::ForceMono, 0},
    {"SetDuration", &I::GetSetDuration, &I::SetSetDuration, &S::SetDuration, 1},
    {"Original", &I::GetOriginal, &I::SetOriginal, &S::Original, 0},
    {"Copyright", &I::GetCopyright, &I::SetCopyright, &S::Copyright, 0},
    {"EnforceVBRmin", &I::GetEnforceVBRmin, &I::SetEnforceVBRmin, &S::EnforceVBRmin, 0},
    {"VoiceMode", &I::GetVoiceMode, &I::SetVoiceMode, &S::VoiceMode, 0},
    {"KeepAllFrequencies", &I::GetKeepAllFrequencies, &I::SetKeepAllFrequencies, &S::KeepAllFrequencies, 0},
    {"StrictISO", &I::GetStrictISO, &I::SetStrictISO, &S::StrictISO, 0},
    {"NoShortBlock", &I::GetNoShortBlock, &I::SetNoShortBlock, &S::NoShortBlock, 0},
    {"Tag", &I::GetTag, &I::SetTag, &S::Tag, 0},
    {"ForceMS", &I::GetForceMS, &I::SetForceMS, &S::ForceMS, 0},
    {"ModeFixed", &I::GetModeFixed, &I::SetModeFixed, &S::ModeFixed, 0},
};

// Each pass reads the built-in value through the getter and the block, writes 777, and compares
// the whole block with the expected one. No field has 777 as a sensible value, so the test also
// pins down that these setters store without a range check.
TEST_F(Mp3EncoderSettingsTest, EachGetterAndSetterReachesItsOwnField) {
    ASSERT_NE(AddEncoder(), nullptr);
    const Mp3EncoderSettings start = Block();
    EXPECT_EQ(start.Reserved, 3);
    EXPECT_EQ(start.Variable, 0);
    EXPECT_EQ(start.PES, 0);
    for (const FieldCase& f : kFields) {
        SCOPED_TRACE(f.name);
        // Starts at a value that no row has as its default, so a getter that returns S_OK without
        // writing is noticed.
        int value = -1;
        EXPECT_EQ((settings->*f.get)(&value), S_OK);
        EXPECT_EQ(value, f.builtIn);
        EXPECT_EQ(start.*f.field, f.builtIn);
        EXPECT_EQ((settings->*f.set)(777), S_OK);
        // The expected block is built from the starting one in each pass. That holds only because
        // the last line of the loop puts the built-in value back; without it the previous row's
        // 777 would show up as a difference.
        Mp3EncoderSettings expected = start;
        expected.*f.field = 777;
        const Mp3EncoderSettings now = Block();
        // Comparing all bytes also catches a setter that writes its own field and a neighbour's,
        // which reading back through the getter would miss.
        EXPECT_EQ(std::memcmp(&now, &expected, sizeof now), 0) << "only this field changed";
        (settings->*f.get)(&value);
        EXPECT_EQ(value, 777);
        EXPECT_EQ((settings->*f.get)(nullptr), E_POINTER);
        (settings->*f.set)(f.builtIn);
    }
}

// Covers the calls that are more than a plain store: setters that ignore or convert their
// argument, and the block calls with their size and null checks.
TEST_F(Mp3EncoderSettingsTest, SettersWithTheirOwnRules) {
    ASSERT_NE(AddEncoder(), nullptr);
    int value = -1;
    EXPECT_EQ(settings->SetPES(1), S_OK);
    settings->GetPES(&value);
    EXPECT_EQ(value, 0) << "PES output is never switched on by its setter";

    EXPECT_EQ(settings->SetVariable(1), S_OK);
    settings->GetVariable(&value);
    EXPECT_EQ(value, 1);
    // The interface speaks of on and off while the block holds 0 or 2. Both 1 and -5 are stored as
    // 2, and the getter turns 2 back into 1.
    EXPECT_EQ(Block().Variable, 2);
    settings->SetVariable(-5);
    EXPECT_EQ(Block().Variable, 2);
    settings->SetVariable(0);
    EXPECT_EQ(Block().Variable, 0);

    // Whole blocks.
    Mp3EncoderSettings block = Block();
    block.BitRate = 192;
    block.PES = 1;
    // The size must be exactly 92, so one byte less and one byte more are both refused, and the
    // bit rate stays at 128 to show that nothing was copied. The block also carries PES = 1, which
    // gets through this way although SetPES ignores it.
    EXPECT_EQ(settings->SetSettings(&block, 91), E_FAIL);
    EXPECT_EQ(settings->SetSettings(&block, 93), E_FAIL);
    EXPECT_EQ(Block().BitRate, 128);
    EXPECT_EQ(settings->SetSettings(nullptr, 92), E_POINTER);
    EXPECT_EQ(settings->SetSettings(&block, 92), S_OK);
    EXPECT_EQ(Block().BitRate, 192);
    settings->GetPES(&value);
    EXPECT_EQ(value, 1);

    unsigned size = 0;
    // A null block with a size pointer is a query for the size. With both null there is nothing to
    // answer, hence E_FAIL, whereas a block without a size is E_POINTER.
    EXPECT_EQ(settings->GetSettings(nullptr, &size), S_OK);
    EXPECT_EQ(size, 92u);
    EXPECT_EQ(settings->GetSettings(nullptr, nullptr), E_FAIL);
    Mp3EncoderSettings out{};
    // The size goes in as the room the caller claims and comes back as the room needed: 50 fails
    // and returns 92, so a caller can allocate and try again.
    size = 50;
    EXPECT_EQ(settings->GetSettings(&out, &size), E_FAIL);
    EXPECT_EQ(size, 92u);
    EXPECT_EQ(out.BitRate, 0) << "nothing copied into a block said to be short";
    EXPECT_EQ(settings->GetSettings(&out, nullptr), E_POINTER);

    EXPECT_EQ(settings->ResetSettings(), S_OK);
    EXPECT_EQ(Block().BitRate, 128);
    EXPECT_EQ(Block().PES, 0);
}

// Before a connection the input getters fail, and SetDefaults must fail without touching the
// block. After connecting, the defaults take their sample rate from the input.
TEST_F(Mp3EncoderSettingsTest, DefaultsNeedAnInputAndFollowIt) {
    ASSERT_NE(AddEncoder(), nullptr);
    settings->SetBitRate(256);
    EXPECT_EQ(settings->IsInputFormatSet(), E_FAIL);
    int value = -1;
    EXPECT_EQ(settings->GetInputSampleRate(&value), E_FAIL);
    // The getter writes 0 even though it fails, replacing the -1 from above, so callers have to
    // look at the result and not at the value.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(settings->GetInputChannels(&value), E_FAIL);
    const Mp3EncoderSettings before = Block();
    EXPECT_EQ(settings->SetDefaults(), E_FAIL);
    const Mp3EncoderSettings after = Block();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    AddSource(PcmFormat(22050, 1));
    ASSERT_EQ(Connect(source, encoder), S_OK);
    EXPECT_EQ(settings->IsInputFormatSet(), S_OK);
    EXPECT_EQ(settings->GetInputSampleRate(&value), S_OK);
    EXPECT_EQ(value, 22050);
    EXPECT_EQ(settings->GetInputChannels(&value), S_OK);
    EXPECT_EQ(value, 1);
    // Fields are moved off their defaults first, so the checks show which ones SetDefaults really
    // writes. PES goes in through the whole block because its setter would leave it at 0.
    Mp3EncoderSettings odd = Block();
    odd.Reserved = 42;
    odd.PES = 1;
    odd.Tag = 1;
    settings->SetSettings(&odd, sizeof odd);
    EXPECT_EQ(settings->SetDefaults(), S_OK);
    const Mp3EncoderSettings d = Block();
    EXPECT_EQ(d.SampleRate, 22050);
    // SetDefaults is not the same as ResetSettings or a new filter: SetDuration becomes 0 here,
    // while the built-in value is 1.
    EXPECT_EQ(d.SetDuration, 0);
    EXPECT_EQ(d.BitRate, 128);
    EXPECT_EQ(d.StereoMode, 1);
    EXPECT_EQ(d.PES, 0);
    EXPECT_EQ(d.Tag, 0);
    EXPECT_EQ(d.Reserved, 42) << "the reserved field is left alone";
}

TEST_F(Mp3EncoderSettingsTest, PersistsTheBlockAndRefusesAShortOne) {
    ASSERT_NE(AddEncoder(), nullptr);
    auto* persist = Query<IPersistStream>(encoder, IID_IPersistStream);
    ULARGE_INTEGER max{};
    EXPECT_EQ(persist->GetSizeMax(&max), S_OK);
    EXPECT_EQ(max.QuadPart, 92u + 24u);

    // Two values differ from the built-in ones, so a second filter that loaded nothing could not
    // pass the comparison further down.
    settings->SetBitRate(224);
    settings->SetTag(1);
    const Mp3EncoderSettings saved = Block();
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    others.push_back(stream);
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    ASSERT_GE(stat.cbSize.QuadPart, 92u);
    // The block is the stream's tail, byte for byte.
    std::vector<BYTE> bytes(stat.cbSize.QuadPart);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    // Only the last 92 bytes are compared, so whatever the stream holds ahead of the block does
    // not matter to this check.
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 92, &saved, 92), 0);

    IBaseFilter* other = Create(CLSID_KVMp3Encoder, u"Other");
    auto* otherPersist = Query<IPersistStream>(other, IID_IPersistStream);
    auto* otherSettings = Query<IMp3EncoderSettings>(other, IID_IMp3EncoderSettings);
    // Reading the bytes left the position at the end of the stream; without going back to the
    // start, Load would find nothing.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(otherPersist->Load(stream), S_OK);
    Mp3EncoderSettings loaded{};
    unsigned size = sizeof loaded;
    otherSettings->GetSettings(&loaded, &size);
    EXPECT_EQ(std::memcmp(&loaded, &saved, sizeof saved), 0);

    // A stream cut short keeps what the filter had.
    IStream* shortStream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &shortStream), S_OK);
    others.push_back(shortStream);
    shortStream->Write(bytes.data(), static_cast<ULONG>(bytes.size() - 10), nullptr);
    shortStream->Seek(zero, STREAM_SEEK_SET, nullptr);
    // The second filter still holds 224 and Tag 1 from the full stream. Resetting it to 128 and 0
    // makes a partly applied load visible, because the short stream carries the other values.
    otherSettings->ResetSettings();
    EXPECT_TRUE(FAILED(otherPersist->Load(shortStream)));
    Mp3EncoderSettings kept{};
    otherSettings->GetSettings(&kept, &size);
    EXPECT_EQ(kept.BitRate, 128);
    EXPECT_EQ(kept.Tag, 0);
}

// The value names are part of the stored format and do not always match the field names:
// StereoMode is saved as "Stereo/Mode". Renaming a field must not change its value name.
TEST_F(Mp3EncoderSettingsTest, SavesTwentyTwoValuesAndReportsARegistryItCannotWrite) {
    ASSERT_NE(AddEncoder(), nullptr);
    settings->SetBitRate(160);
    settings->SetStereoMode(2);
    ASSERT_EQ(settings->SaveSettings(), S_OK);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\kavrion\\KV MP3 Encoder Filter", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD count = 0;
    RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                    nullptr);
    EXPECT_EQ(count, 22u);
    struct Value {
        const char* name;
        DWORD expected;
    };
    const Value values[] = {{"BitRate", 160},     {"Stereo/Mode", 2}, {"SampleRate", 44100}, {"SetDuration", 1},
                            {"VariableMax", 160}, {"Voice Mode", 0},  {"Mode Fixed", 0},     {"VBRQuality", 4}};
    for (const Value& v : values) {
        // The size is set anew for each value because RegQueryValueEx takes it as the room
        // available and overwrites it with the bytes stored.
        DWORD type = 0, data = 0, size = sizeof data;
        EXPECT_EQ(RegQueryValueEx(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size), ERROR_SUCCESS)
            << v.name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << v.name;
        EXPECT_EQ(data, v.expected) << v.name;
    }
    RegCloseKey(key);

    // A hive that cannot be written: the failure is reported.
    const std::string lock = std::string(std::getenv("LUMETRA_REGISTRY_DIR")) + "/HKEY_CURRENT_USER.reg.lock";
    // A directory cannot be created where a file of that name exists, so a leftover lock file goes
    // first. The directory then blocks the lock, and its child keeps a plain remove from clearing
    // it away.
    std::filesystem::remove(lock);
    std::filesystem::create_directories(lock + "/in-the-way");
    settings->SetBitRate(96);
    EXPECT_TRUE(FAILED(settings->SaveSettings()));
    std::filesystem::remove_all(lock);
}

// The byte rate in the output type shows which bit rate was agreed: 128000 / 8 = 16000, and 192
// kbps gives 24000.
TEST_F(Mp3EncoderSettingsTest, ApplySettingsReconnectsWhereTheDownstreamAgrees) {
    Build(PcmFormat(44100, 2));
    ASSERT_EQ(OutputFormat().wfx.nAvgBytesPerSec, 16000u);

    settings->SetBitRate(192);
    EXPECT_EQ(settings->ApplySettings(), S_OK);
    EXPECT_EQ(OutputFormat().wfx.nAvgBytesPerSec, 24000u);

    // A downstream that takes only 192 kbps: a new rate is refused and the connection stays.
    sink->accept = [](const CMediaType& mt) {
        return mt.FormatLength() >= sizeof(WAVEFORMATEX) &&
               reinterpret_cast<const WAVEFORMATEX*>(mt.Format())->nAvgBytesPerSec == 24000;
    };
    settings->SetBitRate(64);
    EXPECT_EQ(settings->ApplySettings(), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(OutputFormat().wfx.nAvgBytesPerSec, 24000u);
    IPin* out = Pin(encoder, PINDIR_OUTPUT);
    IPin* peer = nullptr;
    // A refused change must not leave the pins disconnected. ConnectedTo hands out a counted
    // reference, so the peer is released at once.
    ASSERT_EQ(out->ConnectedTo(&peer), S_OK);
    peer->Release();

    // Only a stopped, connected filter renegotiates.
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    // 192 kbps is the one rate this sink accepts, so S_FALSE can only come from the graph being
    // paused and not from a refused type.
    settings->SetBitRate(192);
    EXPECT_EQ(settings->ApplySettings(), S_FALSE);
    control->Stop();
}

}  // namespace
