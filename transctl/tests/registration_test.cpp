// The module as the suite registers it: regsvr32 on KvEditTrans.ocx writes and
// removes the classes, ProgID, type library and interfaces; an unwritable registry
// is reported; the registered type library describes what IDispatch answers; the
// module's resources are there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "support/test_host.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "user/user.h"
#include "win32/text.h"
#include "win32/windows.h"

namespace {

using namespace transctl_test;

// Text in env goes in front of the command, where the shell treats it as a variable set for this
// one run. The quotes keep a folder name with spaces in one piece.
std::string Regsvr32(const std::string& args, const std::string& env = "") {
    return env + " '" + testing_support::BinDir() + "/regsvr32' " + args;
}

// Returns the exit code, with the command's output thrown away. A command that was ended by a
// signal has no exit code and gives -1, which cannot be taken for success.
int RunCommand(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The default value of an HKEY_CLASSES_ROOT key, or "-" when the key is missing.
std::string Value(const std::string& subkey, const char* name = nullptr) {
    // Three results have to be told apart: "-" when the key cannot be opened, an empty string when
    // the key is there but the value is empty or cannot be read, and otherwise the text. A null
    // name reads the default value.
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "-";
    // Zeroed, so a shorter value is ended by a zero byte whatever the registry stored. A value too
    // long for the buffer is reported as an error and read as empty.
    char value[1024] = {};
    DWORD size = sizeof value;
    LONG rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(value) : "";
}

// These paths are relative to HKEY_CLASSES_ROOT and serve both halves of the test, so the keys
// checked after removal are the same ones that were checked after registration.
const std::string kControl = "CLSID\\{214CAF08-34A9-4655-B8C7-066270529D57}";
const std::string kPage = "CLSID\\{E558BBBF-59D1-4354-9915-3524CF062E1B}";
const std::string kLibrary = "TypeLib\\{91577A40-3485-4814-BBDF-7D9BD6165B63}\\1.0";
const std::string kDispatch = "Interface\\{4382DA6D-0FB2-4EC0-B78C-6090C152A5D0}";
const std::string kEvents = "Interface\\{D62393D4-11E1-4BCD-831D-631BF037C506}";

TEST(Registration, Regsvr32WritesAndRemovesEveryEntry) {
    ASSERT_EQ(RunCommand(Regsvr32("/s KvEditTrans.ocx")), 0);
    // The command names the module with .ocx, but the path expected in the registry ends in .so.
    std::string module = testing_support::BinDir() + "/KvEditTrans.so";
    // One expected registry value; a null name stands for the key's default value. The value "-"
    // requires that the key is absent, as for the page's ProgID, while an empty value requires
    // that it is present, as for the Control key.
    struct Entry {
        std::string key;
        const char* name;
        std::string value;
    } written[] = {
        {kControl, nullptr, "KvEditTrans Control"},
        {kControl + "\\ProgID", nullptr, "KVEDITTRANS.KvEditTransCtrl.1"},
        {kControl + "\\InprocServer32", nullptr, module},
        {kControl + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {kControl + "\\Control", nullptr, ""},
        {kControl + "\\ToolboxBitmap32", nullptr, module + ", 1"},
        {kControl + "\\MiscStatus\\1", nullptr, "131473"},
        {kControl + "\\TypeLib", nullptr, "{91577A40-3485-4814-BBDF-7D9BD6165B63}"},
        {kControl + "\\Version", nullptr, "1.0"},
        {"KVEDITTRANS.KvEditTransCtrl.1\\CLSID", nullptr, "{214CAF08-34A9-4655-B8C7-066270529D57}"},
        {kPage, nullptr, "KvEditTrans Property Page"},
        {kPage + "\\InprocServer32", nullptr, module},
        {kPage + "\\ProgID", nullptr, "-"},
        {kLibrary, nullptr, "KvEditTrans ActiveX Control module"},
        {kLibrary + "\\409\\win32", nullptr, module},
        {kLibrary + "\\FLAGS", nullptr, "2"},
        {kDispatch, nullptr, "_DKvEditTrans"},
        {kDispatch + "\\TypeLib", nullptr, "{91577A40-3485-4814-BBDF-7D9BD6165B63}"},
        {kEvents, nullptr, "_DKvEditTransEvents"},
    };
    for (const Entry& e : written) EXPECT_EQ(Value(e.key, e.name), e.value) << e.key;

    // Checking the top keys is enough, since a registry key cannot exist without its parent: when
    // they are gone, so are the subkeys listed above.
    ASSERT_EQ(RunCommand(Regsvr32("/u /s KvEditTrans.ocx")), 0);
    for (const std::string& key :
         {kControl, kPage, kLibrary, kDispatch, kEvents, std::string("KVEDITTRANS.KvEditTransCtrl.1")})
        EXPECT_EQ(Value(key), "-") << key;
}

TEST(Registration, AnUnwritableRegistryFailsAtTheTypeLibrary) {
    // A registry folder under /proc can never be written.
    std::string output = testing_support::CommandOutput(
        Regsvr32("KvEditTrans.ocx 2>&1", "LUMETRA_REGISTRY_DIR=/proc/self/lumetra-registry"));
    // The message is searched for the code because a failing exit status alone would not show
    // which step failed. The command therefore runs without /s, and its error output is joined to
    // the captured text.
    EXPECT_NE(output.find("0x80040200"), std::string::npos) << output;
}

class RegisteredLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // COM has to be running before the modules are registered and before any test asks for a
        // type library.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(RegisterModules());
    }
    // The tests hold their interfaces in local smart pointers, which are released when the test
    // body ends and so before this call.
    void TearDown() override { CoUninitialize(); }
};

TEST_F(RegisteredLibrary, TheTypeLibraryAgreesWithIDispatchForEveryMember) {
    com::ComPtr<ITypeLib> lib;
    ASSERT_EQ(LoadRegTypeLib(LIBID_KVEDITTRANSLib, 1, 0, 1033, &lib), S_OK);
    com::ComPtr<ITypeInfo> info;
    // The library's own description is the reference for both loops below; the control is then
    // asked about each member it lists.
    ASSERT_EQ(lib->GetTypeInfoOfGuid(DIID__DKvEditTrans, &info), S_OK);
    com::ComPtr<IDispatch> control = CreateControl();
    ASSERT_TRUE(control);

    // The control hands out the same description.
    com::ComPtr<ITypeInfo> fromControl;
    ASSERT_EQ(control->GetTypeInfo(0, 1033, &fromControl), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(fromControl->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, DIID__DKvEditTrans);
    EXPECT_EQ(attr->cVars, 10);
    EXPECT_EQ(attr->cFuncs, 4);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FHIDDEN);
    // The counts are copied because ReleaseTypeAttr gives back the structure that holds them.
    UINT vars = attr->cVars, funcs = attr->cFuncs;
    fromControl->ReleaseTypeAttr(attr);

    for (UINT i = 0; i < vars; ++i) {
        VARDESC* var = nullptr;
        ASSERT_EQ(info->GetVarDesc(i, &var), S_OK);
        BSTR name = nullptr;
        UINT count = 0;
        info->GetNames(var->memid, &name, 1, &count);
        std::string member = win32::WideToUtf8(name);
        SysFreeString(name);
        // The name found in the library must lead to the same id when the control is asked for it.
        EXPECT_EQ(IdOf(control, member.c_str()), var->memid) << member;
        HRESULT hr;
        VARIANT value = Get(control, var->memid, &hr);
        EXPECT_EQ(hr, S_OK) << member;
        // The type of the value the control returns must be the type the library declares for the
        // property.
        EXPECT_EQ(value.vt, var->elemdescVar.tdesc.vt) << member;
        VariantClear(&value);
        info->ReleaseVarDesc(var);
    }
    for (UINT i = 0; i < funcs; ++i) {
        FUNCDESC* func = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &func), S_OK);
        // Room for the member's name and up to seven parameter names.
        BSTR names[8] = {};
        UINT count = 0;
        info->GetNames(func->memid, names, 8, &count);
        std::string member = win32::WideToUtf8(names[0]);
        // GetNames returns the member's name first and then one name for each parameter, so a
        // method with three parameters gives four. The loops below rely on this count.
        ASSERT_EQ(count, static_cast<UINT>(func->cParams) + 1) << member;
        // The member and its parameters by name give the ids the library gives.
        std::vector<LPOLESTR> query(names, names + count);
        std::vector<DISPID> ids(count);
        ASSERT_EQ(control->GetIDsOfNames(IID_NULL, query.data(), count, 0, ids.data()), S_OK) << member;
        EXPECT_EQ(ids[0], func->memid) << member;
        // Parameter ids are positions counted from zero, so the name at index 1 has the id 0.
        for (UINT p = 1; p < count; ++p) EXPECT_EQ(ids[p], static_cast<DISPID>(p - 1)) << member;
        for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
        // One argument short is a wrong count.
        std::vector<VARIANT> fewer;
        // Starting at 1 leaves out one argument: a method with three parameters is called with
        // two.
        for (SHORT p = 1; p < func->cParams; ++p) fewer.push_back(I4(0));
        VARIANT result;
        // A method without parameters cannot be called with one too few, so it is left out of this
        // check.
        if (func->cParams > 0) {
            EXPECT_EQ(Call(control, func->memid, fewer, &result), DISP_E_BADPARAMCOUNT) << member;
        }
        info->ReleaseFuncDesc(func);
    }

    // The class is a creatable control with its default and source interfaces.
    com::ComPtr<ITypeInfo> cls;
    // This is the description of the class, not of the dispatch interface read above, so its flags
    // are checked separately.
    ASSERT_EQ(lib->GetTypeInfoOfGuid(CLSID_KvEditTrans, &cls), S_OK);
    ASSERT_EQ(cls->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL);
    cls->ReleaseTypeAttr(attr);
    com::ComPtr<IProvideClassInfo> provide;
    ASSERT_EQ(control->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provide)), S_OK);
    com::ComPtr<ITypeInfo> classInfo;
    ASSERT_EQ(provide->GetClassInfo(&classInfo), S_OK);
    // MEMBERID_NIL asks for the text of the type itself and not of a member. The returned string
    // belongs to the caller and is freed below.
    BSTR help = nullptr;
    classInfo->GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr);
    EXPECT_EQ(com::Utf8FromBstr(help), "KvEditTrans Control");
    SysFreeString(help);
}

TEST_F(RegisteredLibrary, TheModuleCarriesItsResources) {
    // The pointer frees the module on every way out of the test, a failed assertion included, and
    // does nothing when loading failed.
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&::FreeLibrary)> loaded(
        ::LoadLibrary((testing_support::BinDir() + "/KvEditTrans.ocx").c_str()), &::FreeLibrary);
    HMODULE module = loaded.get();
    ASSERT_NE(module, nullptr);
    char text[128];
    struct {
        UINT id;
        const char* text;
    } strings[] = {{1, "KvEditTrans Control"}, {2, "KvEditTrans Property Page"}, {200, "General"}, {221, "Apply"}};
    for (const auto& s : strings) {
        // LoadString returns the number of characters copied, so 0 means that the string is
        // missing. The assertion keeps the comparison from reading the text of the string before.
        ASSERT_GT(::LoadString(module, s.id, text, sizeof text), 0) << s.id;
        EXPECT_STREQ(text, s.text);
    }
    for (UINT dialog : {1u, 200u, 213u})
        EXPECT_NE(FindDialogLayout(module, MAKEINTRESOURCE(dialog)), nullptr) << dialog;
    struct {
        UINT id;
        LONG width, height;
    } bitmaps[] = {{1, 16, 15}, {244, 40, 32}, {245, 40, 32}};
    for (const auto& b : bitmaps) {
        HBITMAP bitmap = ::LoadBitmap(module, MAKEINTRESOURCE(b.id));
        BITMAP bm{};
        // The test for a null handle comes first, so GetObject is called only on a bitmap that was
        // loaded.
        ASSERT_TRUE(bitmap && ::GetObject(bitmap, sizeof bm, &bm)) << b.id;
        EXPECT_EQ(bm.bmWidth, b.width);
        EXPECT_EQ(bm.bmHeight, b.height);
        ::DeleteObject(bitmap);
    }
    HRSRC version = ::FindResource(module, MAKEINTRESOURCE(1), RT_VERSION);
    ASSERT_NE(version, nullptr);
    // Copied by the resource's size and not as a C string, so a zero byte inside the block does
    // not cut off the fields after it.
    std::string block(static_cast<const char*>(::LockResource(::LoadResource(module, version))),
                      ::SizeofResource(module, version));
    for (const char* field : {"FileVersion=1, 0, 0, 1", "OriginalFilename=KvEditTrans.OCX", "OLESelfRegister"})
        EXPECT_NE(block.find(field), std::string::npos) << field;
}

}  // namespace
