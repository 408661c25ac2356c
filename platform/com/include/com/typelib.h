#pragma once
// Type-library registration: the HKEY_CLASSES_ROOT entries a control writes for its
// type library and the interfaces it describes.
#include "com/guid.h"

typedef enum tagSYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 } SYSKIND;

// The proxy/stub class of automation interfaces described by a type library.
DEFINE_GUID(CLSID_PSOAInterface, 0x00020424, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

namespace com {

struct TypeLibInterface {
    const IID* iid;
    const char* name;
};

struct TypeLibRegistration {
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    const char* name;     // the library's description
    const char* path;     // the file that holds the type library
    const char* helpDir;  // may be NULL: the folder of path
    const TypeLibInterface* interfaces;
    UINT interfaceCount;
    WORD flags = 0;  // LIBFLAG_* bits, written as FLAGS
};

// Writes TypeLib\{libid}\<major.minor> (name, <lcid>\win32 = path, FLAGS, HELPDIR) and
// for each interface Interface\{iid} (name, ProxyStubClsid32, TypeLib with Version).
// S_OK, or TYPE_E_REGISTRYACCESS when the registry cannot be written.
HRESULT RegisterTypeLibEntries(const TypeLibRegistration& registration);
// Removes what RegisterTypeLibEntries wrote (the library key when no other version is
// left). S_OK, or TYPE_E_REGISTRYACCESS.
HRESULT UnregisterTypeLibEntries(const TypeLibRegistration& registration);

}  // namespace com
