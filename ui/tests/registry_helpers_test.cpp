/*
 * Checks the four registry accessors against what the hive really holds. Peek and Put use the
 * registry API directly, so the tests can see the raw type and bytes and can plant data the
 * writers would not produce. The cases cover missing values, defaults written back, round trips,
 * and data that is too long, too short or unterminated. Nothing here deletes a value, so a test
 * that expects one to be missing needs a hive that does not hold it yet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/registry_helpers.h"

namespace {

constexpr const char* kKey = SUITE_REGISTRY_KEY;

// What the hive holds for one value: (found, type, bytes).
struct Stored {
    bool found = false;
    DWORD type = 0;
    std::string bytes;
};

// Opens the key without creating it, unlike the accessors, so that peeking changes nothing. A
// missing key or value, or data over 4096 bytes, comes back with found still false.
Stored Peek(HKEY hive, const char* key, const char* name) {
    Stored s;
    HKEY h;
    if (RegOpenKeyEx(hive, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return s;
    BYTE data[4096];
    DWORD size = sizeof(data);
    if (RegQueryValueEx(h, name, nullptr, &s.type, data, &size) == ERROR_SUCCESS) {
        s.found = true;
        // The explicit size keeps zero bytes, so a stored terminator can be checked too.
        s.bytes.assign(reinterpret_cast<char*>(data), size);
    }
    RegCloseKey(h);
    return s;
}

// Stores bytes exactly as given, adding no terminator. A failed ASSERT leaves only this helper;
// the calling test goes on.
void Put(HKEY hive, const char* name, DWORD type, const std::string& bytes) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyEx(hive, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueEx(h, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
    RegCloseKey(h);
}

}  // namespace

TEST(RegistryHelpers, MissingDwordWritesItsDefaultBackAndLeavesTheCallerAlone) {
    // 77 is neither the default nor a stored value, so any write to the variable would show.
    DWORD cable = 77;
    EXPECT_FALSE(ReadRegDword(HKEY_LOCAL_MACHINE, kKey, "InputCable", &cable, 1));
    EXPECT_EQ(cable, 77u);
    Stored s = Peek(HKEY_LOCAL_MACHINE, kKey, "InputCable");
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.type, static_cast<DWORD>(REG_DWORD));
    // The number 1 in little-endian order; the length is given because the literal contains zero
    // bytes.
    EXPECT_EQ(s.bytes, std::string("\x01\x00\x00\x00", 4));

    // The first read stored 1, so this one finds it and ignores its own default of 5.
    EXPECT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, kKey, "InputCable", &cable, 5));
    EXPECT_EQ(cable, 1u);
}

TEST(RegistryHelpers, NoDefaultMeansNothingIsWritten) {
    char out[kRegStringBufferSize] = "untouched";
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, kKey, "ProjectFile", out, nullptr));
    EXPECT_STREQ(out, "untouched");
    EXPECT_FALSE(Peek(HKEY_CURRENT_USER, kKey, "ProjectFile").found);

    DWORD mode = 9;
    EXPECT_FALSE(ReadRegDword(HKEY_LOCAL_MACHINE, kKey, "CPUMode", &mode, kNoDwordDefault));
    EXPECT_EQ(mode, 9u);
    EXPECT_FALSE(Peek(HKEY_LOCAL_MACHINE, kKey, "CPUMode").found);

    // The read opened, and so created, the key itself.
    HKEY h;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h), ERROR_SUCCESS);
    RegCloseKey(h);
}

TEST(RegistryHelpers, StringsRoundTripWithTheirTerminator) {
    char out[kRegStringBufferSize] = "x";
    // The default reaches the registry but not out, and the call still returns FALSE.
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, kKey, "WMV_Title", out, "  "));
    EXPECT_STREQ(out, "x");
    Stored s = Peek(HKEY_LOCAL_MACHINE, kKey, "WMV_Title");
    EXPECT_EQ(s.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(s.bytes, std::string("  \0", 3));

    // The empty text matters: it is stored as a lone terminator and must read back as found, not
    // as missing.
    for (const char* text : {"", "/home/user/Videos/", "Ünïcødé ✓"}) {
        ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, kKey, "OutFolder", text));
        ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, kKey, "OutFolder", out, "default"));
        EXPECT_STREQ(out, text);
    }
    // A value with the top bit set shows that all 32 bits survive the trip.
    ASSERT_TRUE(WriteRegDword(HKEY_LOCAL_MACHINE, kKey, "SettingCPU", 0xDEADBEEF));
    DWORD v = 0;
    ASSERT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, kKey, "SettingCPU", &v, 0));
    EXPECT_EQ(v, 0xDEADBEEFu);
}

TEST(RegistryHelpers, OversizedDataCountsAsMissingAndIsRepaired) {
    char out[kRegStringBufferSize] = "";
    // With its terminator this makes 1024 bytes, which exactly fills the read buffer.
    std::string fits(1023, 'a');
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, kKey, "OutFolder", fits.c_str()));
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, kKey, "OutFolder", out, "d"));
    EXPECT_EQ(std::string(out), fits);

    // One character more makes 1025 bytes: the query fails and the default takes the value's
    // place.
    std::string tooLong(1024, 'b');
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, kKey, "OutFolder", tooLong.c_str()));
    std::strcpy(out, "kept");
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, kKey, "OutFolder", out, "/tmp/"));
    EXPECT_STREQ(out, "kept");
    EXPECT_EQ(Peek(HKEY_CURRENT_USER, kKey, "OutFolder").bytes, std::string("/tmp/\0", 6));

    // DWORD reads take exactly four bytes: longer or shorter data is replaced by the default.
    for (const std::string& bytes : {std::string("12345678"), std::string("\x05\x00", 2)}) {
        // Eight bytes overflow the DWORD and fail the query; two bytes are read without error but
        // fail the size check. Both end with the default stored as a REG_DWORD.
        Put(HKEY_LOCAL_MACHINE, "InputCable", REG_BINARY, bytes);
        DWORD cable = 42;
        EXPECT_FALSE(ReadRegDword(HKEY_LOCAL_MACHINE, kKey, "InputCable", &cable, 3));
        EXPECT_EQ(cable, 42u);
        EXPECT_EQ(Peek(HKEY_LOCAL_MACHINE, kKey, "InputCable").type, static_cast<DWORD>(REG_DWORD));
        EXPECT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, kKey, "InputCable", &cable, 3));
        EXPECT_EQ(cable, 3u);
    }
}

TEST(RegistryHelpers, StringReadOfUnterminatedDataStaysInBounds) {
    Put(HKEY_LOCAL_MACHINE, "AudioSource", REG_BINARY, "abc");
    char out[kRegStringBufferSize];
    // The filler would show up after "abc" if the reader did not end the text itself.
    std::memset(out, 'z', sizeof(out));
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, kKey, "AudioSource", out, nullptr));
    EXPECT_STREQ(out, "abc");

    // Exactly 1024 bytes fit the buffer, so the read succeeds, but the last byte gives way to the
    // terminator and 1023 letters remain.
    Put(HKEY_LOCAL_MACHINE, "AudioSource", REG_BINARY, std::string(1024, 'q'));
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, kKey, "AudioSource", out, nullptr));
    EXPECT_EQ(std::string(out), std::string(1023, 'q'));
}
