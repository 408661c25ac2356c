// Type libraries: the text form read and written, ITypeLib/ITypeInfo over it,
// loading from a file, registering and loading by registration.
#include <gtest/gtest.h>

#include <string>

#include "com/com.h"
#include "testing/temp_dir.h"
#include "win32/text.h"
#include "win32/windows.h"

namespace {

// The four ids differ only in the last byte, 01 to 04. The malformed texts below spell the same
// ids out by hand.
const GUID kLib = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01}};
const GUID kItf = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02}};
const GUID kEvents = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x03}};
const GUID kClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x04}};

// Builds the description most tests here start from. It holds the awkward cases on purpose: quotes
// inside a help text, a negative member id, a read-only property, a method with parameters and an
// interface with no members.
com::TypeLibDescription Sample() {
    com::TypeLibDescription d;
    d.name = "SampleLib";
    d.libid = kLib;
    d.majorVersion = 1;
    d.minorVersion = 2;
    d.lcid = 1033;
    d.libFlags = LIBFLAG_FCONTROL;
    d.help = "Sample \"quoted\" library";
    d.helpFile = "Sample.hlp";
    d.imports = {"stdole2.tlb"};
    com::TypeLibDispInterface itf;
    itf.name = "_DSample";
    itf.iid = kItf;
    itf.hidden = true;
    itf.help = "Dispatch interface";
    // The first flag separates properties from methods and the second marks a property as
    // read-only. Two of each matter below, where functions and variables are counted and indexed
    // separately.
    itf.members = {
        {1, "Count", true, false, VT_I4, {}, ""},
        {2, "Render", false, false, VT_I4, {{"Header", VT_I8}, {"Seconds", VT_R8}}, "draws"},
        {3, "Name", true, true, VT_BSTR, {}, ""},
        {-552, "AboutBox", false, false, VT_VOID, {}, ""},
    };
    com::TypeLibDispInterface events;
    events.name = "_DSampleEvents";
    events.iid = kEvents;
    com::TypeLibClass cls;
    cls.name = "Sample";
    cls.clsid = kClass;
    cls.isControl = true;
    cls.help = "Sample Control";
    // The flags are default and source, in that order. The names must match interfaces declared in
    // the same library, because the parser refuses a class that names an unknown one.
    cls.interfaces = {{"_DSample", true, false}, {"_DSampleEvents", true, true}};
    d.dispinterfaces = {itf, events};
    d.classes = {cls};
    return d;
}

// Goes through the text form, so object tests cover the parser too. hr receives the parse result;
// when parsing fails the returned pointer is empty.
com::ComPtr<ITypeLib> Parse(const std::string& text, HRESULT* hr) {
    com::TypeLibDescription d;
    com::ComPtr<ITypeLib> lib;
    *hr = com::ParseTypeLibText(text.data(), text.size(), &d);
    if (SUCCEEDED(*hr)) com::CreateTypeLibFromDescription(d, &lib);
    return lib;
}

// Takes ownership: the string is freed here, so a BSTR may be passed only once and not used
// afterwards. Null gives an empty result.
std::string Narrow(BSTR b) {
    std::string s = b ? win32::WideToUtf8(b) : std::string();
    SysFreeString(b);
    return s;
}

TEST(TypeLibText, RoundTripsEveryField) {
    std::string text = com::WriteTypeLibText(Sample());
    com::TypeLibDescription back;
    ASSERT_EQ(com::ParseTypeLibText(text.data(), text.size(), &back), S_OK) << text;
    // Comparing the two texts covers all that the writer puts out, but a field it left out would
    // go unnoticed. The checks below therefore look at single fields of the parsed description.
    EXPECT_EQ(com::WriteTypeLibText(back), text);
    EXPECT_EQ(back.help, "Sample \"quoted\" library");
    EXPECT_EQ(back.dispinterfaces[0].members[1].params[0].vt, VT_I8);
    EXPECT_EQ(back.dispinterfaces[0].members[1].params[1].name, "Seconds");
    EXPECT_TRUE(back.dispinterfaces[0].members[2].readOnly);
    EXPECT_EQ(back.dispinterfaces[0].members[3].id, -552);
    EXPECT_TRUE(back.classes[0].interfaces[1].isSource);
}

TEST(TypeLibText, MalformedDescriptionsAreRefusedWithTypeErrors) {
    const std::string good = com::WriteTypeLibText(Sample());
    // Two errors are told apart. Text that does not begin with the known header and version is an
    // unsupported format; text with a good header but wrong or incomplete content is invalid data.
    struct Case {
        const char* what;
        std::string text;
        HRESULT expected;
    } cases[] = {
        {"empty", "", TYPE_E_UNSUPFORMAT},
        {"another version", "typelib 2\n", TYPE_E_UNSUPFORMAT},
        {"binary", std::string("MSFT\0\0\0", 7), TYPE_E_UNSUPFORMAT},
        {"no library", "typelib 1\n", TYPE_E_INVDATAREAD},
        {"bad guid", "typelib 1\nlibrary L {1234} 1.0\n", TYPE_E_INVDATAREAD},
        {"bad version", "typelib 1\nlibrary L {11111111-2222-3333-4444-555555555501} one\n", TYPE_E_INVDATAREAD},
        {"unterminated quote", "typelib 1\nlibrary L {11111111-2222-3333-4444-555555555501} 1.0 help=\"x\n",
         TYPE_E_INVDATAREAD},
        {"unknown type",
         "typelib 1\nlibrary L {11111111-2222-3333-4444-555555555501} 1.0\n"
         "dispinterface D {11111111-2222-3333-4444-555555555502}\n  property 1 P currency\nend\n",
         TYPE_E_INVDATAREAD},
        {"member outside an interface",
         "typelib 1\nlibrary L {11111111-2222-3333-4444-555555555501} 1.0\n  property 1 P long\n", TYPE_E_INVDATAREAD},
        {"interface left open",
         "typelib 1\nlibrary L {11111111-2222-3333-4444-555555555501} 1.0\n"
         "dispinterface D {11111111-2222-3333-4444-555555555502}\n",
         TYPE_E_INVDATAREAD},
        {"class names an undeclared interface",
         "typelib 1\nlibrary L {11111111-2222-3333-4444-555555555501} 1.0\n"
         "coclass C {11111111-2222-3333-4444-555555555504}\n  interface Missing default\nend\n",
         TYPE_E_INVDATAREAD},
        {"id out of range",
         "typelib 1\nlibrary L {11111111-2222-3333-4444-555555555501} 1.0\n"
         "dispinterface D {11111111-2222-3333-4444-555555555502}\n  method 99999999999 M void\nend\n",
         TYPE_E_INVDATAREAD},
        {"cut short", good.substr(0, good.size() / 2), TYPE_E_INVDATAREAD},
        {"embedded nul", good.substr(0, 30) + std::string(1, '\0') + good.substr(30), TYPE_E_INVDATAREAD},
    };
    for (const Case& c : cases) {
        com::TypeLibDescription d;
        // The length is passed along with the pointer, so a zero byte inside the text reaches the
        // parser instead of ending it.
        EXPECT_EQ(com::ParseTypeLibText(c.text.data(), c.text.size(), &d), c.expected) << c.what;
    }
    // Every prefix of a good description is either good or refused, never a crash.
    for (size_t n = 0; n < good.size(); n += 7) {
        // The cut moves on by 7 characters at a time, starting with empty text, and so falls
        // inside words, ids and quotes. A new description each time keeps half-read data out of
        // the next attempt.
        com::TypeLibDescription d;
        HRESULT hr = com::ParseTypeLibText(good.data(), n, &d);
        EXPECT_TRUE(hr == S_OK || hr == TYPE_E_INVDATAREAD || hr == TYPE_E_UNSUPFORMAT) << n;
    }
}

TEST(TypeLibObject, DescribesInterfacesMembersAndClasses) {
    HRESULT hr;
    com::ComPtr<ITypeLib> lib = Parse(com::WriteTypeLibText(Sample()), &hr);
    ASSERT_EQ(hr, S_OK);
    // Two dispatch interfaces and one class.
    EXPECT_EQ(lib->GetTypeInfoCount(), 3u);

    TLIBATTR* la = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
    EXPECT_EQ(la->guid, kLib);
    EXPECT_EQ(la->wMajorVerNum, 1);
    EXPECT_EQ(la->wMinorVerNum, 2);
    EXPECT_EQ(la->lcid, 1033u);
    EXPECT_EQ(la->wLibFlags, LIBFLAG_FCONTROL);
    // The structure belongs to the library object, so it goes back through the same object, after
    // the last field has been read.
    lib->ReleaseTLibAttr(la);

    com::ComPtr<ITypeInfo> itf;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kItf, &itf), S_OK);
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(itf->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->typekind, TKIND_DISPATCH);
    // The four members are split: Render and AboutBox are functions, Count and Name are variables.
    EXPECT_EQ(ta->cFuncs, 2);
    EXPECT_EQ(ta->cVars, 2);
    EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FHIDDEN);
    itf->ReleaseTypeAttr(ta);

    FUNCDESC* fd = nullptr;
    // The index counts functions only, so 0 is Render although it is the second member. The member
    // id, 2, is a different number.
    ASSERT_EQ(itf->GetFuncDesc(0, &fd), S_OK);
    EXPECT_EQ(fd->memid, 2);
    EXPECT_EQ(fd->funckind, FUNC_DISPATCH);
    ASSERT_EQ(fd->cParams, 2);
    EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.vt, VT_I8);
    EXPECT_EQ(fd->lprgelemdescParam[1].tdesc.vt, VT_R8);
    EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_I4);
    itf->ReleaseFuncDesc(fd);
    // With two functions the last valid index is 1, so 2 is the first one refused.
    EXPECT_EQ(itf->GetFuncDesc(2, &fd), TYPE_E_ELEMENTNOTFOUND);

    VARDESC* vd = nullptr;
    // Variables have an index of their own: 1 is Name, the third member, with id 3.
    ASSERT_EQ(itf->GetVarDesc(1, &vd), S_OK);
    EXPECT_EQ(vd->memid, 3);
    EXPECT_EQ(vd->varkind, VAR_DISPATCH);
    EXPECT_EQ(vd->elemdescVar.tdesc.vt, VT_BSTR);
    EXPECT_EQ(vd->wVarFlags, VARFLAG_FREADONLY);
    itf->ReleaseVarDesc(vd);

    BSTR names[4] = {};
    UINT got = 0;
    // GetNames takes a member id, not an index. The method's name comes first and its parameters
    // follow, which fills 3 of the 4 slots.
    ASSERT_EQ(itf->GetNames(2, names, 4, &got), S_OK);
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(Narrow(names[0]), "Render");
    EXPECT_EQ(Narrow(names[1]), "Header");
    EXPECT_EQ(Narrow(names[2]), "Seconds");

    // The query array needs writable character pointers, hence strings and not literals. The
    // changed letter case checks that names are matched without regard to it.
    std::u16string member = u"render", param = u"SECONDS", unknown = u"Nothing";
    LPOLESTR query[2] = {member.data(), param.data()};
    MEMBERID ids[2];
    ASSERT_EQ(itf->GetIDsOfNames(query, 2, ids), S_OK);
    EXPECT_EQ(ids[0], 2);
    // The first id is the member's; for a parameter it is the position in the list, so Seconds,
    // the second one, gives 1.
    EXPECT_EQ(ids[1], 1);
    query[0] = unknown.data();
    EXPECT_EQ(itf->GetIDsOfNames(query, 1, ids), DISP_E_UNKNOWNNAME);
    // An unknown name must overwrite its slot, which still held 2 from the query before.
    EXPECT_EQ(ids[0], MEMBERID_NIL);

    BSTR doc = nullptr, file = nullptr;
    // Outputs that are not wanted may be null. The text comes from the member, while the help file
    // is the one set for the whole library.
    ASSERT_EQ(itf->GetDocumentation(2, nullptr, &doc, nullptr, &file), S_OK);
    EXPECT_EQ(Narrow(doc), "draws");
    EXPECT_EQ(Narrow(file), "Sample.hlp");

    com::ComPtr<ITypeInfo> cls;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kClass, &cls), S_OK);
    ASSERT_EQ(cls->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->typekind, TKIND_COCLASS);
    EXPECT_EQ(ta->cImplTypes, 2);
    // The control flag comes from the description; the creatable flag is added for the class
    // without being set there.
    EXPECT_EQ(ta->wTypeFlags, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL);
    cls->ReleaseTypeAttr(ta);
    INT flags = 0;
    // Index 1 is the events interface, the second in the class's list.
    ASSERT_EQ(cls->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    HREFTYPE ref = 0;
    // An implemented interface is reached in two steps: the index gives a reference, and the same
    // type info turns that reference into the interface's own type info.
    ASSERT_EQ(cls->GetRefTypeOfImplType(0, &ref), S_OK);
    com::ComPtr<ITypeInfo> viaRef;
    ASSERT_EQ(cls->GetRefTypeInfo(ref, &viaRef), S_OK);
    ASSERT_EQ(viaRef->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->guid, kItf);
    viaRef->ReleaseTypeAttr(ta);
    EXPECT_EQ(cls->GetImplTypeFlags(2, &flags), TYPE_E_ELEMENTNOTFOUND);
}

class TypeLibFiles : public testing_support::TempDirTest {};

TEST_F(TypeLibFiles, LoadsRegistersAndFindsByRegistration) {
    std::string path = tmp.file("sample.tlb");
    testing_support::TempDir::WriteFile(path, com::WriteTypeLibText(Sample()));
    std::u16string wide = win32::Utf8ToWide(path);
    com::ComPtr<ITypeLib> lib;
    ASSERT_EQ(LoadTypeLib(wide.c_str(), &lib), S_OK);

    com::ComPtr<ITypeLib> none;
    // Loading from a file must not register the library as a side effect.
    EXPECT_EQ(LoadRegTypeLib(kLib, 1, 2, 0, &none), TYPE_E_LIBNOTREGISTERED);
    ASSERT_EQ(RegisterTypeLib(lib, wide.c_str(), nullptr), S_OK);

    // A lower minor version asked for finds the registered one; a higher one does not.
    com::ComPtr<ITypeLib> found;
    ASSERT_EQ(LoadRegTypeLib(kLib, 1, 0, 1033, &found), S_OK);
    BSTR name = nullptr;
    // The index -1 asks for the documentation of the library itself and not of one of its types.
    found->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(Narrow(name), "SampleLib");
    EXPECT_EQ(LoadRegTypeLib(kLib, 1, 3, 0, &none), TYPE_E_LIBNOTREGISTERED);
    // The major version has to match exactly: with 1.2 registered, 1.0 is found, but 1.3 and 2.0
    // are not.
    EXPECT_EQ(LoadRegTypeLib(kLib, 2, 0, 0, &none), TYPE_E_LIBNOTREGISTERED);

    std::string iid = "Interface\\" + com::GuidToString(kItf);
    std::string value;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ("TypeLib\\" + com::GuidToString(kLib) + "\\1.2\\FLAGS").c_str(), 0,
                           KEY_READ, &key),
              ERROR_SUCCESS);
    char flags[8] = {};
    DWORD size = sizeof flags;
    ASSERT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(flags), &size), ERROR_SUCCESS);
    // The library flags are stored as decimal text, and LIBFLAG_FCONTROL has the value 2.
    EXPECT_STREQ(flags, "2");
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, iid.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // Must take the interface entries with it, not just the library's own keys. A second call then
    // finds nothing and says so.
    ASSERT_EQ(UnRegisterTypeLib(kLib, 1, 2, 0, SYS_WIN64), S_OK);
    EXPECT_EQ(LoadRegTypeLib(kLib, 1, 2, 0, &none), TYPE_E_LIBNOTREGISTERED);
    EXPECT_NE(RegOpenKeyEx(HKEY_CLASSES_ROOT, iid.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(UnRegisterTypeLib(kLib, 1, 2, 0, SYS_WIN64), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(TypeLibFiles, UnreadableOrMalformedFilesFail) {
    com::ComPtr<ITypeLib> lib;
    std::u16string missing = win32::Utf8ToWide(tmp.file("missing.tlb"));
    // A missing text library and a missing module give the same error, so the caller need not know
    // which kind the path named.
    EXPECT_EQ(LoadTypeLib(missing.c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
    std::u16string missingModule = win32::Utf8ToWide(tmp.file("missing.so"));
    EXPECT_EQ(LoadTypeLib(missingModule.c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
    std::string bad = tmp.file("bad.tlb");
    testing_support::TempDir::WriteFile(bad, "typelib 1\nlibrary\n");
    std::u16string wideBad = win32::Utf8ToWide(bad);
    // The file can be read, so the parser's own error comes through instead of the general loading
    // error.
    EXPECT_EQ(LoadTypeLib(wideBad.c_str(), &lib), TYPE_E_INVDATAREAD);
    // None of the three failures may leave an object behind.
    EXPECT_EQ(lib.Get(), nullptr);
}

}  // namespace
