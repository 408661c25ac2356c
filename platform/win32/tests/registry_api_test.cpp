// The key API: the calls the suite's registry helpers make, Windows return codes,
// names without case, HKEY_CLASSES_ROOT as a view, handles, and the hive files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"
#include "win32/registry.h"

namespace {

// Three levels deep, so creating it in an empty hive must also create the two keys above it.
constexpr const char* kSuiteKey = "SOFTWARE\\kavrion\\KV Lumetra";

// Runs each test against hive files in its own temporary folder, so no test sees another's keys or
// the user's real ones. The static helpers wrap the common calls: Create hands back an open handle
// that the test must close, and the Set and Get helpers work on any handle, the predefined roots
// included.
class RegistryApiTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        // The variable is set before the cache is reset, so that the hives are next loaded from
        // the new folder.
        setenv("LUMETRA_REGISTRY_DIR", tmp.path().c_str(), 1);
        RegResetCacheForTesting();
    }
    // Keeps hives loaded from this test's folder from lingering in the cache after the test.
    void TearDown() override { RegResetCacheForTesting(); }

    // Returns the raw file of one hive, which is named after its root key, so tests can check the
    // stored form and not just what the API reads back.
    std::string HiveText(const char* root) {
        return testing_support::TempDir::ReadFile(tmp.file(std::string(root) + ".reg"));
    }

    static HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        // Opens the key if it exists and creates it otherwise; disposition tells which. A failure
        // is recorded but does not stop the test, and the returned key is then not usable.
        EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
    static LONG SetSz(HKEY key, const char* name, const std::string& text) {
        // The size counts the terminating NUL, so "1" is stored as two bytes.
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    }
    static LONG SetDword(HKEY key, const char* name, DWORD v) {
        return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    }
    // Turns a failure into text such as "<error 2>", so one comparison covers both the value and
    // the return code. Tests expect 2 for a missing value, 5 for denied access, 6 for a bad handle
    // and 1018 for a deleted key. The buffer holds 1023 characters and a NUL; longer text comes
    // back as an error.
    static std::string GetSz(HKEY key, const char* name) {
        char buf[1024] = {};
        DWORD size = sizeof buf, type = 0;
        LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        return rc == ERROR_SUCCESS ? std::string(buf) : "<error " + std::to_string(rc) + ">";
    }
};

// The calls of the suite's read and write helpers, in their order.
TEST_F(RegistryApiTest, HelperCallsReadCreateAndWriteBack) {
    // A read opens the key with KEY_READ and creates it when missing.
    DWORD disposition = 0;
    HKEY key = Create(HKEY_LOCAL_MACHINE, kSuiteKey, KEY_READ, &disposition);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    char buf[1024];
    DWORD type = REG_SZ, size = sizeof buf;
    // The key exists by now, so this code is about the missing value.
    EXPECT_EQ(RegQueryValueEx(key, "AppPath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The default written back: REG_SZ with its NUL, through a KEY_WRITE handle.
    HKEY writer = Create(HKEY_LOCAL_MACHINE, kSuiteKey, KEY_WRITE, &disposition);
    // The read above already created the key, so the writer must find it there.
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(SetSz(writer, "AppPath", "/opt/lumetra/"), ERROR_SUCCESS);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueEx(writer, "InputCable", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(writer), ERROR_SUCCESS);
    RegCloseKey(writer);

    key = Create(HKEY_LOCAL_MACHINE, kSuiteKey, KEY_READ);
    // Cleared first, so the type check below proves that the query filled it in.
    type = REG_NONE;
    // The size goes in as the buffer's capacity and comes out as the data length, so it has to be
    // reset before each query.
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(key, "AppPath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    // The text has 13 characters and the NUL makes 14.
    EXPECT_EQ(size, 14u);  // the text and its NUL
    EXPECT_STREQ(buf, "/opt/lumetra/");
    DWORD value = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueEx(key, "InputCable", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);

    // Each level of the path gets its own section, even the two parents that hold no values. The
    // string is written without its NUL, and the number as eight hex digits.
    EXPECT_EQ(HiveText("HKEY_LOCAL_MACHINE"),
              "REGEDIT4\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\kavrion]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\kavrion\\KV Lumetra]\n"
              "\"AppPath\"=\"/opt/lumetra/\"\n"
              "\"InputCable\"=dword:00000001\n\n");
}

TEST_F(RegistryApiTest, SmallBuffersGetMoreDataAndTheNeededSize) {
    HKEY key = Create(HKEY_CURRENT_USER, kSuiteKey);
    // With the NUL these take 1024 and 1025 bytes, so the first exactly fills the buffer below and
    // the second misses by one byte.
    const std::string fits(1023, 'a'), tooLong(1024, 'b');
    ASSERT_EQ(SetSz(key, "Fits", fits), ERROR_SUCCESS);
    ASSERT_EQ(SetSz(key, "TooLong", tooLong), ERROR_SUCCESS);
    char buf[1024];
    DWORD type = 0, size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(key, "Fits", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1024u);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(key, "TooLong", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
    // On failure the size becomes the length needed, which lets a caller allocate that much and
    // ask again. The type is filled in as well.
    EXPECT_EQ(size, 1025u);
    EXPECT_EQ(type, DWORD(REG_SZ));
    // A DWORD read of longer data fails the same way; a size query needs no buffer.
    DWORD dword = 7;
    size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "Fits", nullptr, nullptr, reinterpret_cast<BYTE*>(&dword), &size), ERROR_MORE_DATA);
    // The failed read must leave the caller's variable alone, with no partial copy.
    EXPECT_EQ(dword, 7u);
    size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "TooLong", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1025u);
    // A buffer without a size is refused, because its capacity is unknown.
    EXPECT_EQ(RegQueryValueEx(key, "Fits", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryApiTest, WritesThroughAReadOnlyHandleAreDenied) {
    // Also creates the parent key, which the reader opens below.
    HKEY writer = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\Existing");
    ASSERT_EQ(SetSz(writer, "v", "1"), ERROR_SUCCESS);
    RegCloseKey(writer);

    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", 0, KEY_READ, &reader), ERROR_SUCCESS);
    HKEY child = nullptr;
    // Creating a subkey needs write rights on the parent handle, even though the new key is asked
    // for with read rights.
    EXPECT_EQ(RegCreateKeyEx(reader, "New", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(child, nullptr);
    // An existing subkey opens through it all the same, with the rights asked for.
    ASSERT_EQ(RegCreateKeyEx(reader, "Existing", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(SetSz(child, "v", "2"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(child, "v"), ERROR_ACCESS_DENIED);
    // Deletion is judged by the handle it goes through, here the parent's read-only one.
    EXPECT_EQ(RegDeleteKey(reader, "Existing"), ERROR_ACCESS_DENIED);
    // Shows that the refused write and deletions changed nothing.
    EXPECT_EQ(GetSz(child, "v"), "1");
    RegCloseKey(child);

    // And reads through a write-only handle.
    HKEY writeOnly = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\Existing", 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
    // KEY_SET_VALUE allows writing but not querying, so this fails with access denied, as listing
    // the subkeys does.
    EXPECT_EQ(GetSz(writeOnly, "v"), "<error 5>");
    char name[16];
    EXPECT_EQ(RegEnumKey(writeOnly, 0, name, sizeof name), ERROR_ACCESS_DENIED);
    RegCloseKey(writeOnly);
    RegCloseKey(reader);
}

TEST_F(RegistryApiTest, NamesIgnoreCaseAndKeepTheirs) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Kavrion");
    ASSERT_EQ(SetSz(key, "OutFolder", "/a/"), ERROR_SUCCESS);
    // Hits the same value as the line above: the data is replaced, while the name keeps its first
    // spelling, as the listing below shows.
    ASSERT_EQ(SetSz(key, "OUTFOLDER", "/b/"), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\KAVRION", 0, KEY_READ, &again), ERROR_SUCCESS);
    EXPECT_EQ(GetSz(again, "outfolder"), "/b/");
    char name[32];
    DWORD cch = sizeof name;
    ASSERT_EQ(RegEnumValue(again, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "OutFolder");
    // A second entry here would mean that the two spellings had been stored as separate values.
    EXPECT_EQ(RegEnumValue(again, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(again);
    // A predefined root works directly as a handle. The listed name is the spelling used at
    // creation, not the one it was last opened with.
    ASSERT_EQ(RegEnumKey(HKEY_CURRENT_USER, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Software");
}

TEST_F(RegistryApiTest, DefaultValueIsTheEmptyName) {
    HKEY key = Create(HKEY_CURRENT_USER, "K");
    ASSERT_EQ(SetSz(key, nullptr, "default"), ERROR_SUCCESS);
    // A null name and an empty name must reach the same value, so the test writes with one and
    // reads with the other, both ways round.
    EXPECT_EQ(GetSz(key, ""), "default");
    ASSERT_EQ(SetSz(key, "", "again"), ERROR_SUCCESS);
    EXPECT_EQ(GetSz(key, nullptr), "again");
    // In the file the default value is written as @ in place of a quoted name.
    EXPECT_NE(HiveText("HKEY_CURRENT_USER").find("[HKEY_CURRENT_USER\\K]\n@=\"again\"\n"), std::string::npos);
    EXPECT_EQ(RegDeleteValue(key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(GetSz(key, ""), "<error 2>");
    // It was just deleted through the null name, so nothing is left to delete through the empty
    // one.
    EXPECT_EQ(RegDeleteValue(key, ""), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryApiTest, EnumeratesKeysByNameAndValuesInOrder) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "E");
    // Created out of order on purpose: the listing must come back as A, b, c, which is neither
    // this order nor its reverse.
    for (const char* sub : {"b", "A", "c"}) RegCloseKey(Create(key, sub));
    // Values keep the order in which they were written. Sorted by name, "a" would come first
    // instead of last.
    ASSERT_EQ(SetDword(key, "z", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetSz(key, "longer name", "twelve bytes"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "a", 2), ERROR_SUCCESS);

    std::vector<std::string> names;
    char name[8];
    for (DWORD i = 0;; ++i) {
        // Goes in as the capacity with room for the NUL and comes out as the length without it, so
        // it must be set again on each round.
        DWORD cch = sizeof name;
        LONG rc = RegEnumKeyEx(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(cch, strlen(name));
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
    // The first name is "A", which takes two bytes with its NUL.
    EXPECT_EQ(RegEnumKey(key, 0, name, 1), ERROR_MORE_DATA);  // no room for the NUL

    names.clear();
    for (DWORD i = 0;; ++i) {
        char valueName[32];
        BYTE data[32];
        DWORD cch = sizeof valueName, size = sizeof data, type = 0;
        LONG rc = RegEnumValue(key, i, valueName, &cch, nullptr, &type, data, &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.push_back(valueName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"z", "longer name", "a"}));
    char valueName[32];
    BYTE data[4];
    DWORD cch = sizeof valueName, size = sizeof data, type = 0;
    EXPECT_EQ(RegEnumValue(key, 1, valueName, &cch, nullptr, &type, data, &size), ERROR_MORE_DATA);
    // "twelve bytes" is 12 characters plus the NUL. The four-byte buffer is too small, and the
    // size reports what is needed.
    EXPECT_EQ(size, 13u);
    // Now the name is what does not fit: "longer name" takes 11 characters and a NUL. No data is
    // asked for, so the error can only come from the name.
    cch = 5;
    EXPECT_EQ(RegEnumValue(key, 1, valueName, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                              &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSubKey, 1u);
    EXPECT_EQ(values, 3u);
    // The name length leaves out the NUL, 11 for "longer name", while the data length below is in
    // bytes and includes it, 13 for "twelve bytes".
    EXPECT_EQ(maxName, 11u);
    EXPECT_EQ(maxData, 13u);
    RegCloseKey(key);
}

TEST_F(RegistryApiTest, DeletingKeysAndValues) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "D\\Parent\\Child");
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "D\\Parent", 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "D\\Parent"), ERROR_ACCESS_DENIED);  // it has a subkey
    EXPECT_EQ(RegDeleteKey(parent, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, "missing"), ERROR_FILE_NOT_FOUND);
    // The handle in key is still open on this subkey. The deletion goes ahead anyway, and also
    // ignores the case of the name.
    EXPECT_EQ(RegDeleteKey(parent, "CHILD"), ERROR_SUCCESS);
    // The handle to the deleted key says so.
    EXPECT_EQ(SetSz(key, "v", "x"), ERROR_KEY_DELETED);
    EXPECT_EQ(GetSz(key, "v"), "<error 1018>");
    char name[8];
    EXPECT_EQ(RegEnumKey(key, 0, name, sizeof name), ERROR_KEY_DELETED);
    // A handle to a deleted key still has to be closed, and closing it succeeds.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKey(parent, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);
    // Works now that the subkey is gone, and one trailing backslash in the path is accepted.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "D\\Parent\\"), ERROR_SUCCESS);
    // An empty path names the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
    // The key was deleted by its path from the root, not through this handle, yet the handle must
    // notice.
    EXPECT_EQ(RegQueryValueEx(parent, "x", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    RegCloseKey(parent);
    // The remaining parent stays in the file although it is empty, and the deleted keys leave no
    // sections behind.
    EXPECT_EQ(HiveText("HKEY_LOCAL_MACHINE"), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\D]\n\n");
}

TEST_F(RegistryApiTest, ClassesRootIsTheClassesKeyOfTheMachineHive) {
    HKEY missing = nullptr;
    // The hive is still empty, so a missing key is reported as not found, and listing the view
    // simply ends at once instead of failing.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    char name[64];
    EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);

    // Creates the missing levels as well, including the Classes key that the view stands for.
    HKEY server = Create(HKEY_CLASSES_ROOT, "CLSID\\{1234}\\InprocServer32");
    ASSERT_EQ(SetSz(server, "", "/opt/lumetra/KVMp3Enc.so"), ERROR_SUCCESS);
    RegCloseKey(server);
    // Writes to the view without opening a key. The value lands on the Classes key itself, as the
    // hive text checked below shows.
    ASSERT_EQ(SetSz(HKEY_CLASSES_ROOT, "", "classes default"), ERROR_SUCCESS);

    HKEY viaMachine = nullptr;
    // Reads the same key by its full path in the machine hive, which proves that there is one copy
    // and not two.
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{1234}\\InprocServer32", 0, KEY_READ, &viaMachine),
        ERROR_SUCCESS);
    EXPECT_EQ(GetSz(viaMachine, ""), "/opt/lumetra/KVMp3Enc.so");
    RegCloseKey(viaMachine);
    ASSERT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "CLSID");
    EXPECT_NE(HiveText("HKEY_LOCAL_MACHINE").find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes]\n@=\"classes default\"\n"),
              std::string::npos);
    // The view behaves like a real root here, although Classes is an ordinary key in the machine
    // hive.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryApiTest, HandlesAreCheckedNotTrusted) {
    HKEY key = Create(HKEY_CURRENT_USER, "H");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Closing twice must be reported and must not disturb another key.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    HKEY reused = Create(HKEY_CURRENT_USER, "H");  // takes the freed slot
    // The stale handle must not reach the new key even though the slot is the same, so a handle
    // has to carry more than its slot.
    EXPECT_EQ(SetSz(key, "v", "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetSz(reused, "v", "x"), ERROR_SUCCESS);
    RegCloseKey(reused);

    int someInt = 0;
    // A null handle, the address of an unrelated variable, two predefined roots that this layer
    // does not serve, and a made-up number. Each must be refused without being followed as a
    // pointer.
    for (HKEY bad : {static_cast<HKEY>(nullptr), reinterpret_cast<HKEY>(&someInt), HKEY_USERS, HKEY_CURRENT_CONFIG,
                     reinterpret_cast<HKEY>(uintptr_t(0x1234500000010))}) {
        // Starts out non-null, so the check below proves that a failed open clears it.
        HKEY out = reinterpret_cast<HKEY>(&someInt);
        EXPECT_EQ(RegOpenKeyEx(bad, "H", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(GetSz(bad, "v"), "<error 6>");
    }
    // Closing a predefined root succeeds but must not end its use, which the flush right after
    // confirms.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    HKEY same = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "", &same), ERROR_SUCCESS);
    // An empty path gives back the root handle itself and not a new one, so there is nothing to
    // close before the variable is reused.
    EXPECT_EQ(same, HKEY_CURRENT_USER);
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "h", &same), ERROR_SUCCESS);
    EXPECT_EQ(GetSz(same, "V"), "x");
    RegCloseKey(same);
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "H\\Sub", &same), ERROR_SUCCESS);
    EXPECT_EQ(SetSz(same, "v", "y"), ERROR_SUCCESS);
    RegCloseKey(same);
}

TEST_F(RegistryApiTest, KeyPathsAndNamesThatCannotBeStoredAreRefused) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "\\Lead", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    // Two backslashes in a row leave an empty key name between them.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A\\\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    // The hive file is made of lines, so a name with a line break could not be written as one
    // section header. Value names are held to the same rule below.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Line\nBreak", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    std::string deep = "k";
    // Starts with one level and adds 512 more, so the path is 513 levels deep.
    for (int i = 1; i < 513; ++i) deep += "\\k";
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, deep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    // One backslash at the end is allowed and dropped, as opening "Trailing" further down shows.
    key = Create(HKEY_CURRENT_USER, "Trailing\\");
    EXPECT_EQ(SetSz(key, "two\nlines", "x"), ERROR_INVALID_PARAMETER);
    // One byte over the limit, so the size check has to reject it.
    std::vector<BYTE> huge(REG_MAX_VALUE_DATA + 1);
    EXPECT_EQ(RegSetValueEx(key, "huge", 0, REG_BINARY, huge.data(), DWORD(huge.size())), ERROR_INVALID_PARAMETER);
    // Null data is refused when a length is claimed, but accepted with length zero, which stores
    // an empty value.
    EXPECT_EQ(RegSetValueEx(key, "null", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, "empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY same = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Trailing", 0, KEY_READ, &same), ERROR_SUCCESS);
    RegCloseKey(same);
}

// Every type comes back byte for byte after the hive is read again from its file.
TEST_F(RegistryApiTest, ValuesSurviveTheFile) {
    std::vector<BYTE> big(5000);
    // Since 31 is odd, the pattern runs through all 256 byte values before it repeats; index 9,
    // for example, gives 279 - 256 = 23.
    for (size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i * 31);
    const struct {
        DWORD type;
        // A std::string can hold NULs inside, which is why many cases give an explicit length.
        // Without it, the text "one\0two\0\0" would stop after "one". Some cases do not fit their
        // type, such as text with no terminator or a three-byte REG_DWORD, and must still come
        // back unchanged.
        std::string data;
    } cases[] = {
        {REG_SZ, std::string("text \"quoted\" C:\\dir\\ \xc3\xa9", 25) + '\0'},
        {REG_SZ, "no terminator"},
        {REG_SZ, std::string("two\r\nlines\0", 11)},
        {REG_SZ, std::string(1, '\0')},
        {REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9)},
        {REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
        {REG_BINARY, ""},
        {REG_BINARY, std::string(big.begin(), big.end())},
        {REG_DWORD, std::string("\x2a\0\0\x80", 4)},
        {REG_DWORD, "abc"},
        {REG_NONE, "x"},
        {REG_QWORD, std::string("\1\2\3\4\5\6\7\x8", 8)},
    };
    HKEY key = Create(HKEY_CURRENT_USER, "Types");
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string name = "v" + std::to_string(i);
        ASSERT_EQ(RegSetValueEx(key, name.c_str(), 0, cases[i].type,
                                reinterpret_cast<const BYTE*>(cases[i].data.data()), DWORD(cases[i].data.size())),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
    // Drops what is held in memory, so that the reads below can only be answered from the file.
    RegResetCacheForTesting();
    key = Create(HKEY_CURRENT_USER, "Types", KEY_READ);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Adds the index of the case to any failure message inside the loop.
        SCOPED_TRACE(i);
        std::string name = "v" + std::to_string(i);
        // Larger than the longest case of 5000 bytes, so no read can fail for lack of room.
        std::vector<BYTE> data(8000);
        DWORD type = 0, size = DWORD(data.size());
        ASSERT_EQ(RegQueryValueEx(key, name.c_str(), nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, cases[i].type);
        // Cut to the returned size, so a lost or added byte at the end shows up as well as a
        // changed one.
        EXPECT_EQ(std::string(data.begin(), data.begin() + size), cases[i].data);
    }
    RegCloseKey(key);
    // The reload must also go through without the hive's problem list gaining an entry.
    EXPECT_TRUE(RegGetHiveProblems(HKEY_CURRENT_USER).empty());
}

TEST_F(RegistryApiTest, EachHiveHasItsOwnFile) {
    // The same value name goes into both roots, so a mix-up between the hives would show as the
    // wrong text.
    ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "where", "machine"), ERROR_SUCCESS);
    ASSERT_EQ(SetSz(HKEY_CURRENT_USER, "where", "user"), ERROR_SUCCESS);
    EXPECT_EQ(GetSz(HKEY_LOCAL_MACHINE, "where"), "machine");
    EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "where"), "user");
    // Values set on a root itself go into a section that carries just the root's name.
    EXPECT_EQ(HiveText("HKEY_LOCAL_MACHINE"), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE]\n\"where\"=\"machine\"\n\n");
    EXPECT_EQ(HiveText("HKEY_CURRENT_USER"), "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"where\"=\"user\"\n\n");
}

TEST_F(RegistryApiTest, FolderFallsBackToTheUsersConfigFolder) {
    // Remembers an unset variable as an empty string. It is later put back as empty, which the XDG
    // rules treat the same as unset.
    std::string saved = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    // SetUp points this at the temporary folder, so it has to go before the fallback can apply.
    // The next test's SetUp sets it again.
    unsetenv("LUMETRA_REGISTRY_DIR");
    setenv("XDG_CONFIG_HOME", tmp.file("config").c_str(), 1);
    // Needed after the change of folder, so that a hive loaded earlier is not used again.
    RegResetCacheForTesting();
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "x", 1), ERROR_SUCCESS);
    // The test does not create this folder, so the write must do it.
    EXPECT_EQ(testing_support::TempDir::ReadFile(tmp.file("config/lumetra/HKEY_CURRENT_USER.reg")),
              "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"x\"=dword:00000001\n\n");
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST_F(RegistryApiTest, ThreadsShareTheHiveSafely) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop variable moves on while the
        // threads run.
        threads.emplace_back([t] {
            HKEY key = nullptr;
            // All four threads may try to create the key at once; one creates it and the others
            // open it.
            RegCreateKeyEx(HKEY_CURRENT_USER, "Threads", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            for (int i = 0; i < 50; ++i) {
                // Names such as "t2_17" are unique to a thread, so no thread overwrites another's
                // value and each can expect to read back its own.
                std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                SetDword(key, name.c_str(), DWORD(i));
                HKEY reader = nullptr;
                // Opening and closing a handle on each round makes the threads compete for the
                // handle table as well as for the hive.
                RegOpenKeyEx(HKEY_CURRENT_USER, "Threads", 0, KEY_READ, &reader);
                DWORD v = 0, size = 4;
                RegQueryValueEx(reader, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
                EXPECT_EQ(v, DWORD(i));
                RegCloseKey(reader);
            }
            RegCloseKey(key);
        });
    }
    // The count below is final only once all the threads have finished.
    for (auto& th : threads) th.join();
    HKEY key = Create(HKEY_CURRENT_USER, "Threads", KEY_READ);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    // Four threads write 50 values each. A write lost to a race would make the count smaller.
    EXPECT_EQ(values, 200u);
    RegCloseKey(key);
}

}  // namespace
