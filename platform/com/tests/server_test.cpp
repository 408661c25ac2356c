// In-process servers end to end: regsvr32 registers the test module, CoCreateInstance
// finds it through the registry, aggregation, ProgIDs, the class table, type libraries.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "com/com.h"
#include "server/test_server.h"
#include "testing/temp_dir.h"
#include "win32/windows.h"

namespace {

std::string ServerPath() { return testing_support::BinDir() + "/ComTestServer.so"; }

// Callers quote paths themselves, because the text goes through the shell. Output is thrown away,
// so only the exit code tells the cases apart. A process that ends without a normal exit gives -1,
// which matches none of the codes expected below.
int RunRegsvr32(const std::string& args) {
    std::string command = "'" + testing_support::BinDir() + "/regsvr32' " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives the test thread an initialised COM for the length of one test. The ComInit tests do
// without this fixture because they need to start on a thread where COM is not yet initialised.
class ComServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};

TEST(ComInit, CountsPerThreadAndRefusesAModelChange) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    // S_OK and S_FALSE both count as an initialisation, the refused model change does not, so
    // three calls need two releases. One left over would break the next test, which expects
    // CO_E_NOTINITIALIZED.
    CoUninitialize();
    CoUninitialize();
}

TEST(ComInit, CreationNeedsInitialisation) {
    // Starts as a non-null value so that the null check below proves the failing call cleared it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
}

TEST_F(ComServer, Regsvr32ExitCodes) {
    EXPECT_EQ(RunRegsvr32("/s '" + testing_support::BinDir() + "/NoSuchModule.dll'"), 3);
    // A module without the entry points.
    EXPECT_EQ(RunRegsvr32("/s '" + testing_support::BinDir() + "/libplatform_com.so'"), 4);
    // The child process inherits the environment, which is how the setting reaches the module. It
    // must be unset again, or later regsvr32 runs from this test program would inherit it too.
    setenv("COM_TEST_FAIL_REGISTER", "1", 1);
    EXPECT_EQ(RunRegsvr32("/s '" + ServerPath() + "'"), 5);
    unsetenv("COM_TEST_FAIL_REGISTER");
    EXPECT_EQ(com::InprocServerPath(CLSID_ComTestObject), "");
    EXPECT_EQ(RunRegsvr32("/s"), 1);
}

TEST_F(ComServer, RegisterCreateUnregister) {
    void* p = nullptr;
    // The registry outlives a single test, so this holds only if the other tests remove what they
    // register for this class.
    EXPECT_EQ(CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG);

    // The Windows module name maps to the shared object.
    ASSERT_EQ(RunRegsvr32("/s '" + testing_support::BinDir() + "/ComTestServer.dll'"), 0);
    // regsvr32 wrote the entry in its own process; reading it here shows that registrations are
    // visible across processes.
    EXPECT_NE(com::InprocServerPath(CLSID_ComTestObject).find("ComTestServer.so"), std::string::npos);

    ITestCounter* counter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               reinterpret_cast<void**>(&counter)),
              S_OK);
    counter->Increment();
    LONG value = 0, live = 0;
    counter->GetValue(&value);
    counter->LiveObjects(&live);
    EXPECT_EQ(value, 1);
    // The count covers the whole module, so 1 also means that no object from an earlier creation
    // is still alive.
    EXPECT_EQ(live, 1);

    // The module is loaded once: a second object shares the module's count.
    ITestCounter* second = nullptr;
    ASSERT_EQ(
        CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_ALL, IID_ITestCounter, reinterpret_cast<void**>(&second)),
        S_OK);
    second->LiveObjects(&live);
    EXPECT_EQ(live, 2);
    // A result of zero shows that the caller held the only reference and that creation kept none
    // for itself.
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(counter->Release(), 0u);

    CLSID clsid;
    // Placing the literals side by side turns the narrow macro text into a UTF-16 literal, which
    // these functions take.
    ASSERT_EQ(CLSIDFromProgID(u"" COM_TEST_PROGID, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ComTestObject);
    // CLSIDFromString takes a ProgID as well as the braced form of a class id.
    ASSERT_EQ(CLSIDFromString(u"" COM_TEST_PROGID, &clsid), S_OK);
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_ComTestObject, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"" COM_TEST_PROGID);
    // The string was allocated for the caller, who frees it with the COM allocator once it has
    // been compared.
    CoTaskMemFree(progId);

    // Unregistering has to remove both directions: the class can no longer be created and the
    // ProgID no longer leads to a class id.
    ASSERT_EQ(RunRegsvr32("/s /u '" + ServerPath() + "'"), 0);
    EXPECT_EQ(CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CLSIDFromProgID(u"" COM_TEST_PROGID, &clsid), CO_E_CLASSSTRING);
}

// An outer object that aggregates the test counter.
struct Outer : IUnknown {
    // The object lives on the stack and starts with the test's own reference. Release therefore
    // only counts and does not delete.
    LONG refs = 1;
    IUnknown* inner = nullptr;
    // Answers IUnknown itself, which gives the aggregate a single identity, and passes other
    // interfaces to the inner object. inner must be set before anything but IUnknown is asked for.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST_F(ComServer, AggregationDelegatesToTheOuterObject) {
    // Registers from within this process and without a ProgID, since creation by class id needs
    // only the server path.
    ASSERT_EQ(com::RegisterInprocServer(CLSID_ComTestObject, "test", ServerPath().c_str(), "Both"), S_OK);
    Outer outer;
    // Aggregation must ask for IUnknown.
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ComTestObject, &outer, CLSCTX_INPROC_SERVER, IID_ITestCounter, &p),
              CLASS_E_NOAGGREGATION);
    // The pointer returned here is the inner object's own IUnknown, which does not delegate. It
    // controls the inner object's lifetime, while interfaces obtained from it count on the outer
    // object.
    ASSERT_EQ(CoCreateInstance(CLSID_ComTestObject, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    ITestCounter* counter = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
    // The counter's references go to the outer object.
    EXPECT_EQ(outer.refs, 2);
    IUnknown* back = nullptr;
    // The query is delegated, so it returns the outer object and raises its count from 2 to 3. The
    // two releases below bring it back to 1.
    counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back));
    EXPECT_EQ(back, &outer);
    back->Release();
    counter->Release();
    EXPECT_EQ(outer.refs, 1);
    // The inner object has its own count, untouched by the traffic above, so this one release
    // destroys it. It must happen while outer still exists.
    EXPECT_EQ(outer.inner->Release(), 0u);
    EXPECT_EQ(com::UnregisterInprocServer(CLSID_ComTestObject), S_OK);
}

TEST_F(ComServer, BrokenRegistrationsAreReported) {
    GUID clsid = CLSID_ComTestObject;
    // Flipping the low byte turns 0x6e1b8a50 into 0x6e1b8aaf, an id that the test module does not
    // serve.
    clsid.Data1 ^= 0xFF;
    // Registration stores the path without checking that the file exists; the error appears only
    // at creation. The second registration below replaces this path under the same id.
    ASSERT_EQ(com::RegisterInprocServer(clsid, "missing", "/nonexistent/Missing.so", nullptr), S_OK);
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CO_E_DLLNOTFOUND);
    // The module exists but does not know the class.
    ASSERT_EQ(com::RegisterInprocServer(clsid, "wrong", ServerPath().c_str(), nullptr), S_OK);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(com::UnregisterInprocServer(clsid), S_OK);
}

struct LocalFactory : IClassFactory {
    // Counts only, as the factory is a local variable of the test; it must be revoked before it
    // goes out of scope.
    LONG refs = 1;
    int created = 0;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // Hands out the factory itself as the created object, so no second class is needed. The
    // reference added by QueryInterface belongs to the caller.
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        ++created;
        return QueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

TEST_F(ComServer, ClassTableComesBeforeTheRegistry) {
    LocalFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_ComTestObject, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    IUnknown* p = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&p)),
              S_OK);
    // Shows that the object came from this factory and not from a registered module.
    EXPECT_EQ(factory.created, 1);
    p->Release();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // Back to the initial reference: the class table gave up what it held, and the created object,
    // which is the same factory, was released above.
    EXPECT_EQ(factory.refs, 1);
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
}

// A null name reads the key's default value. A missing key, a missing value and a value too long
// for the buffer all come back as "<missing>".
std::string ReadClassesValue(const std::string& key, const char* name) {
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<missing>";
    char buf[512];
    DWORD size = sizeof buf, type = 0;
    LONG rc = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    // Closed before the result is checked, so that the key is released on both paths.
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) return "<missing>";
    return std::string(buf);
}

TEST_F(ComServer, TypeLibraryEntries) {
    const GUID libid = {0x91000001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
    com::TypeLibInterface itf[] = {{&IID_ITestCounter, "ITestCounter"}};
    // Version 1 and 0 become the key part "1.0". No help folder is given, so HELPDIR is derived
    // from the module path: "/opt/app/Test.so" gives "/opt/app".
    com::TypeLibRegistration reg{libid, 1, 0, 0, "Test Library", "/opt/app/Test.so", nullptr, itf, 1};
    ASSERT_EQ(com::RegisterTypeLibEntries(reg), S_OK);
    std::string lib = "TypeLib\\" + com::GuidToString(libid) + "\\1.0";
    EXPECT_EQ(ReadClassesValue(lib, nullptr), "Test Library");
    EXPECT_EQ(ReadClassesValue(lib + "\\0\\win32", nullptr), "/opt/app/Test.so");
    EXPECT_EQ(ReadClassesValue(lib + "\\HELPDIR", nullptr), "/opt/app");
    std::string iface = "Interface\\" + com::GuidToString(IID_ITestCounter);
    // The interface key points back to its library by id and version, so the library can be found
    // from the interface alone.
    EXPECT_EQ(ReadClassesValue(iface + "\\TypeLib", nullptr), com::GuidToString(libid));
    EXPECT_EQ(ReadClassesValue(iface + "\\TypeLib", "Version"), "1.0");
    EXPECT_EQ(ReadClassesValue(iface + "\\ProxyStubClsid32", nullptr), "{00020424-0000-0000-C000-000000000046}");

    ASSERT_EQ(com::UnregisterTypeLibEntries(reg), S_OK);
    EXPECT_EQ(ReadClassesValue(lib, nullptr), "<missing>");
    // The key of the library id must go as well once its only version has been removed, not just
    // the version key below it.
    EXPECT_EQ(ReadClassesValue("TypeLib\\" + com::GuidToString(libid), nullptr), "<missing>");
    EXPECT_EQ(ReadClassesValue(iface, nullptr), "<missing>");
}

}  // namespace
