#pragma once
// Type libraries: ITypeLib and ITypeInfo over a library description, and loading,
// registering and unregistering libraries.
//
// A library is described in a small text form (see WriteTypeLibText below), kept as
// a file of its own or embedded in a module as resource "TYPELIB" 1. LoadTypeLib
// takes either: the path of such a text file, or the path of a module holding the
// resource. What a type library describes here is automation: dispatch interfaces
// (their properties and methods with dispatch ids, types and parameter names) and
// the classes that expose them.
#include <string>
#include <vector>

#include "com/oleauto.h"
#include "com/typelib.h"

typedef DWORD HREFTYPE;

typedef enum tagTYPEKIND {
    TKIND_ENUM = 0,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
    TKIND_MAX
} TYPEKIND;

typedef struct tagTYPEDESC {
    union {
        struct tagTYPEDESC* lptdesc;
        HREFTYPE hreftype;
    };
    VARTYPE vt;
} TYPEDESC;

typedef struct tagIDLDESC {
    ULONG_PTR dwReserved;
    USHORT wIDLFlags;
} IDLDESC;

typedef struct tagPARAMDESC {
    void* pparamdescex;
    USHORT wParamFlags;
} PARAMDESC;

#define PARAMFLAG_NONE 0x0
#define PARAMFLAG_FIN 0x1
#define PARAMFLAG_FOUT 0x2
#define PARAMFLAG_FRETVAL 0x8

typedef struct tagELEMDESC {
    TYPEDESC tdesc;
    union {
        IDLDESC idldesc;
        PARAMDESC paramdesc;
    };
} ELEMDESC;

typedef struct tagTYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
} TYPEATTR;

typedef enum tagFUNCKIND { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH } FUNCKIND;

typedef enum tagINVOKEKIND {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8
} INVOKEKIND;

typedef enum tagCALLCONV { CC_FASTCALL = 0, CC_CDECL = 1, CC_PASCAL = 2, CC_STDCALL = 4 } CALLCONV;

typedef struct tagFUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    SHORT oVft;
    SHORT cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
} FUNCDESC;

typedef enum tagVARKIND { VAR_PERINSTANCE = 0, VAR_STATIC, VAR_CONST, VAR_DISPATCH } VARKIND;

typedef struct tagVARDESC {
    MEMBERID memid;
    LPOLESTR lpstrSchema;
    union {
        ULONG oInst;
        VARIANT* lpvarValue;
    };
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    VARKIND varkind;
} VARDESC;

typedef struct tagTLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
} TLIBATTR;

#define TYPEFLAG_FAPPOBJECT 0x1
#define TYPEFLAG_FCANCREATE 0x2
#define TYPEFLAG_FLICENSED 0x4
#define TYPEFLAG_FHIDDEN 0x10
#define TYPEFLAG_FCONTROL 0x20
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FDISPATCHABLE 0x1000

#define VARFLAG_FREADONLY 0x1
#define VARFLAG_FHIDDEN 0x40
#define FUNCFLAG_FHIDDEN 0x40

#define LIBFLAG_FRESTRICTED 0x1
#define LIBFLAG_FCONTROL 0x2
#define LIBFLAG_FHIDDEN 0x4

#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2

#define MEMBERID_NIL DISPID_UNKNOWN

#define TYPE_E_ELEMENTNOTFOUND _HRESULT_TYPEDEF_(0x8002802BL)
#define TYPE_E_INVDATAREAD _HRESULT_TYPEDEF_(0x80028018L)
#define TYPE_E_UNSUPFORMAT _HRESULT_TYPEDEF_(0x80028019L)
#define TYPE_E_BADMODULEKIND _HRESULT_TYPEDEF_(0x800288BDL)
#define TYPE_E_WRONGTYPEKIND _HRESULT_TYPEDEF_(0x8002802AL)

interface ITypeComp;

interface ITypeInfo : public IUnknown {
    STDMETHOD(GetTypeAttr)(TYPEATTR** ppTypeAttr) = 0;
    STDMETHOD(GetTypeComp)(ITypeComp** ppTComp) = 0;
    STDMETHOD(GetFuncDesc)(UINT index, FUNCDESC** ppFuncDesc) = 0;
    STDMETHOD(GetVarDesc)(UINT index, VARDESC** ppVarDesc) = 0;
    STDMETHOD(GetNames)(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
    STDMETHOD(GetRefTypeOfImplType)(UINT index, HREFTYPE* pRefType) = 0;
    STDMETHOD(GetImplTypeFlags)(UINT index, INT* pImplTypeFlags) = 0;
    STDMETHOD(GetIDsOfNames)(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    STDMETHOD(Invoke)
    (PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
     UINT* puArgErr) = 0;
    STDMETHOD(GetDocumentation)
    (MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    STDMETHOD(GetDllEntry)
    (MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName, BSTR* pBstrName, WORD* pwOrdinal) = 0;
    STDMETHOD(GetRefTypeInfo)(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
    STDMETHOD(AddressOfMember)(MEMBERID memid, INVOKEKIND invKind, PVOID* ppv) = 0;
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) = 0;
    STDMETHOD(GetMops)(MEMBERID memid, BSTR* pBstrMops) = 0;
    STDMETHOD(GetContainingTypeLib)(ITypeLib** ppTLib, UINT* pIndex) = 0;
    STDMETHOD_(void, ReleaseTypeAttr)(TYPEATTR* pTypeAttr) = 0;
    STDMETHOD_(void, ReleaseFuncDesc)(FUNCDESC* pFuncDesc) = 0;
    STDMETHOD_(void, ReleaseVarDesc)(VARDESC* pVarDesc) = 0;
};
typedef ITypeInfo* LPTYPEINFO;

interface ITypeLib : public IUnknown {
    STDMETHOD_(UINT, GetTypeInfoCount)() = 0;
    STDMETHOD(GetTypeInfo)(UINT index, ITypeInfo** ppTInfo) = 0;
    STDMETHOD(GetTypeInfoType)(UINT index, TYPEKIND* pTKind) = 0;
    STDMETHOD(GetTypeInfoOfGuid)(REFGUID guid, ITypeInfo** ppTinfo) = 0;
    STDMETHOD(GetLibAttr)(TLIBATTR** ppTLibAttr) = 0;
    STDMETHOD(GetTypeComp)(ITypeComp** ppTComp) = 0;
    // index -1 documents the library itself.
    STDMETHOD(GetDocumentation)
    (INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    STDMETHOD(IsName)(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) = 0;
    STDMETHOD(FindName)
    (LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo** ppTInfo, MEMBERID* rgMemId, USHORT* pcFound) = 0;
    STDMETHOD_(void, ReleaseTLibAttr)(TLIBATTR* pTLibAttr) = 0;
};
typedef ITypeLib* LPTYPELIB;

extern "C" {
// Loads a library from a description file, or from resource "TYPELIB" 1 of a
// module (a path ending in ".dll", ".ocx" or ".so" is loaded as a module).
// TYPE_E_CANTLOADLIBRARY when neither can be read, TYPE_E_INVDATAREAD or
// TYPE_E_UNSUPFORMAT when the description is malformed.
HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
// The library registered as TypeLib\{guid}\<major.minor>: the win32 path under the
// locale's key, else under locale 0 or 9. TYPE_E_LIBNOTREGISTERED when none is.
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
// Writes the library's registry entries (name = its help string, win32 path,
// FLAGS, HELPDIR) and an Interface entry for each interface it describes.
// TYPE_E_REGISTRYACCESS when the registry cannot be written.
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
}

namespace com {

// A library description in memory: what the text form holds.
struct TypeLibParam {
    std::string name;
    VARTYPE vt = VT_EMPTY;
};

struct TypeLibMember {
    DISPID id = 0;
    std::string name;
    bool isProperty = false;  // a property (get and put), else a method
    bool readOnly = false;
    VARTYPE vt = VT_VOID;  // the property's type, or the method's result
    std::vector<TypeLibParam> params;
    std::string help;
};

struct TypeLibDispInterface {
    std::string name;
    GUID iid{};
    bool hidden = false;
    std::string help;
    std::vector<TypeLibMember> members;
};

struct TypeLibClassInterface {
    std::string name;  // an interface of the library
    bool isDefault = false;
    bool isSource = false;
};

struct TypeLibClass {
    std::string name;
    GUID clsid{};
    std::string help;
    bool isControl = false;
    bool canCreate = true;
    std::vector<TypeLibClassInterface> interfaces;
};

struct TypeLibDescription {
    std::string name;
    GUID libid{};
    WORD majorVersion = 1;
    WORD minorVersion = 0;
    LCID lcid = 0;
    WORD libFlags = 0;  // LIBFLAG_*
    std::string help;
    std::string helpFile;
    std::vector<std::string> imports;  // libraries it imports, by file name
    std::vector<TypeLibDispInterface> dispinterfaces;
    std::vector<TypeLibClass> classes;
};

// The text form, one declaration a line; fields are separated by blanks, text with
// blanks is written in double quotes (\" and \\ inside), '#' starts a comment line:
//
//   typelib 1                                      the form's version, first line
//   library NAME {GUID} MAJOR.MINOR [lcid=N] [control] [help="..."] [helpfile="..."]
//   importlib FILE
//   dispinterface NAME {GUID} [hidden] [help="..."]
//     property ID NAME TYPE [readonly] [help="..."]
//     method ID NAME RESULT [TYPE PARAMNAME]... [help="..."]
//   end
//   coclass NAME {GUID} [control] [noncreatable] [help="..."]
//     interface NAME [default] [source]
//   end
//
// TYPE is one of void, boolean, short, long, hyper (64-bit), float, double, BSTR,
// VARIANT, IUnknown*, IDispatch*. IDs are decimal and may be negative.
std::string WriteTypeLibText(const TypeLibDescription& description);
// TYPE_E_UNSUPFORMAT for another form or version, TYPE_E_INVDATAREAD for anything
// malformed (an unknown keyword or type, a bad GUID or number, a member outside an
// interface, an interface named by a class but not declared).
HRESULT ParseTypeLibText(const char* text, size_t length, TypeLibDescription* description);
// A type library object over a description.
HRESULT CreateTypeLibFromDescription(const TypeLibDescription& description, ITypeLib** library);

// The type name of the text form for a VARTYPE, or NULL when it has none.
const char* TypeLibTypeName(VARTYPE vt);

}  // namespace com
