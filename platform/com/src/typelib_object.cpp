// ITypeLib and ITypeInfo over a library description.
#include <strings.h>

#include <memory>

#include "com/com.h"
#include "com/typeinfo.h"
#include "unknown_impl.h"
#include "win32/text.h"

namespace com {

namespace {

// Serves a type library description through the COM reflection interfaces, so a caller can
// enumerate dispatch interfaces and classes, read their members and create or invoke them. A
// TypeLibObject owns the description and makes a new TypeInfoObject for each type info it returns;
// that object holds just the library pointer and an index and looks everything up on demand.
// Indexes run over the dispinterfaces first and then the classes, and both types depend on that
// numbering. Attribute and descriptor structures are heap copies that the caller returns to the
// matching Release method. Names from callers are compared without regard to case, while names
// inside the description are matched exactly.
bool SameName(LPCOLESTR wide, const std::string& name) {
    return wide && strcasecmp(win32::WideToUtf8(wide).c_str(), name.c_str()) == 0;
}

// What a FUNCDESC handed out owns, freed together by ReleaseFuncDesc.
struct FuncDescBlock {
    // This has to stay the first member: callers hold a pointer to desc, and ReleaseFuncDesc casts
    // that same address back to the whole block.
    FUNCDESC desc{};
    // Backs desc.lprgelemdescParam, so it must not grow once that pointer has been taken.
    std::vector<ELEMDESC> params;
};

// Declared ahead because the two classes need each other: TypeInfoObject keeps a pointer to its
// library, and the library creates TypeInfoObjects. Methods that look inside the library are
// therefore defined after both classes.
class TypeLibObject;

class TypeInfoObject : public detail::RefCounted<ITypeInfo> {
public:
    TypeInfoObject(TypeLibObject* lib, UINT index);
    // Defined below, where TypeLibObject is complete, because destroying lib_ needs the full type.
    ~TypeInfoObject() override;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
            *ppv = static_cast<ITypeInfo*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetTypeAttr(TYPEATTR** ppTypeAttr) override;
    // There is no compiler binding support; the out pointer is cleared so that a caller ignoring
    // the result does not use a stale one.
    STDMETHODIMP GetTypeComp(ITypeComp** ppTComp) override {
        if (ppTComp) *ppTComp = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
    STDMETHODIMP GetVarDesc(UINT index, VARDESC** ppVarDesc) override;
    STDMETHODIMP GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override;
    STDMETHODIMP GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
    STDMETHODIMP GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override;
    STDMETHODIMP GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
    STDMETHODIMP Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                        EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    STDMETHODIMP GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                  BSTR* pBstrHelpFile) override;
    // DLL entry points and member addresses belong to module types, and this library describes
    // only dispinterfaces and coclasses.
    STDMETHODIMP GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return TYPE_E_BADMODULEKIND; }
    STDMETHODIMP GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
    STDMETHODIMP AddressOfMember(MEMBERID, INVOKEKIND, PVOID* ppv) override {
        if (ppv) *ppv = nullptr;
        return TYPE_E_BADMODULEKIND;
    }
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) override;
    // Succeeds with a null BSTR, which by COM convention reads as an empty string, so no
    // marshaling information is reported.
    STDMETHODIMP GetMops(MEMBERID, BSTR* pBstrMops) override {
        if (pBstrMops) *pBstrMops = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
    STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* pTypeAttr) override { delete pTypeAttr; }
    // Accepts only a pointer that came from GetFuncDesc, since it deletes the enclosing
    // FuncDescBlock, parameter array included.
    STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* pFuncDesc) override {
        delete reinterpret_cast<FuncDescBlock*>(pFuncDesc);
    }
    STDMETHODIMP_(void) ReleaseVarDesc(VARDESC* pVarDesc) override { delete pVarDesc; }

private:
    // Exactly one of Interface() and Class() is non-null for an index below the library's Count(),
    // which GetTypeInfo checks before it creates the object. The pointers lead into the library's
    // own vectors.
    const TypeLibDispInterface* Interface() const;
    const TypeLibClass* Class() const;
    // The n-th method or property of the interface, in declaration order.
    const TypeLibMember* NthMember(UINT index, bool property) const;
    const TypeLibMember* MemberById(MEMBERID id) const;

    ComPtr<TypeLibObject> lib_;
    // Position in the library's combined numbering. With 2 interfaces and 3 classes, 0 and 1 are
    // interfaces and 2 to 4 are classes.
    UINT index_;
};

class TypeLibObject : public detail::RefCounted<ITypeLib> {
public:
    // The description is set here and not changed afterwards, so pointers and references into it
    // hold for as long as the library object lives.
    explicit TypeLibObject(TypeLibDescription d) : d_(std::move(d)) {}

    const TypeLibDescription& Description() const { return d_; }
    UINT InterfaceCount() const { return static_cast<UINT>(d_.dispinterfaces.size()); }
    UINT Count() const { return static_cast<UINT>(d_.dispinterfaces.size() + d_.classes.size()); }
    // The type-info index of the interface named `name`, or -1.
    int IndexOfInterface(const std::string& name) const {
        // The position in dispinterfaces is also the type info index, because interfaces come
        // first in the numbering. The comparison is exact, and the first of several equal names
        // wins.
        for (size_t i = 0; i < d_.dispinterfaces.size(); ++i)
            if (d_.dispinterfaces[i].name == name) return static_cast<int>(i);
        return -1;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ITypeLib) {
            *ppv = static_cast<ITypeLib*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(UINT) GetTypeInfoCount() override { return Count(); }
    STDMETHODIMP GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override {
        if (!ppTInfo) return E_INVALIDARG;
        *ppTInfo = nullptr;
        // This check lets TypeInfoObject index the description's vectors without checking bounds
        // again.
        if (index >= Count()) return TYPE_E_ELEMENTNOTFOUND;
        *ppTInfo = new TypeInfoObject(this, index);
        return S_OK;
    }
    STDMETHODIMP GetTypeInfoType(UINT index, TYPEKIND* pTKind) override {
        if (!pTKind) return E_INVALIDARG;
        if (index >= Count()) return TYPE_E_ELEMENTNOTFOUND;
        *pTKind = index < InterfaceCount() ? TKIND_DISPATCH : TKIND_COCLASS;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override {
        if (!ppTinfo) return E_INVALIDARG;
        // Walks the combined numbering, so an interface is found before a class with the same
        // GUID. Subtracting InterfaceCount() turns the combined index into a class index: with 2
        // interfaces, index 3 is classes[1].
        for (UINT i = 0; i < Count(); ++i) {
            const GUID& g = i < InterfaceCount() ? d_.dispinterfaces[i].iid : d_.classes[i - InterfaceCount()].clsid;
            if (g == guid) return GetTypeInfo(i, ppTinfo);
        }
        *ppTinfo = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    STDMETHODIMP GetLibAttr(TLIBATTR** ppTLibAttr) override {
        if (!ppTLibAttr) return E_INVALIDARG;
        // Value-initialized, so fields not set below are zero. The caller gives it back through
        // ReleaseTLibAttr.
        auto* a = new TLIBATTR{};
        a->guid = d_.libid;
        a->lcid = d_.lcid;
        a->syskind = SYS_WIN64;
        a->wMajorVerNum = d_.majorVersion;
        a->wMinorVerNum = d_.minorVersion;
        a->wLibFlags = d_.libFlags;
        *ppTLibAttr = a;
        return S_OK;
    }
    STDMETHODIMP GetTypeComp(ITypeComp** ppTComp) override {
        if (ppTComp) *ppTComp = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                  BSTR* pBstrHelpFile) override {
        const std::string* name;
        const std::string* help;
        // Index -1 asks about the library itself; other negative values fall through to the
        // not-found branch. The signed index is compared with 0 before each cast, since a negative
        // number would otherwise become a huge unsigned one.
        if (index == -1) {
            name = &d_.name;
            help = &d_.help;
        } else if (index >= 0 && static_cast<UINT>(index) < InterfaceCount()) {
            name = &d_.dispinterfaces[index].name;
            help = &d_.dispinterfaces[index].help;
        } else if (index >= 0 && static_cast<UINT>(index) < Count()) {
            name = &d_.classes[index - InterfaceCount()].name;
            help = &d_.classes[index - InterfaceCount()].help;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        // Each output is optional, and the strings are new BSTRs that the caller frees. A missing
        // help file is reported as a null BSTR.
        if (pBstrName) *pBstrName = com::BstrFromUtf8(name->c_str());
        if (pBstrDocString) *pBstrDocString = com::BstrFromUtf8(help->c_str());
        if (pdwHelpContext) *pdwHelpContext = 0;
        if (pBstrHelpFile) *pBstrHelpFile = d_.helpFile.empty() ? nullptr : com::BstrFromUtf8(d_.helpFile.c_str());
        return S_OK;
    }
    STDMETHODIMP IsName(LPOLESTR szNameBuf, ULONG, BOOL* pfName) override {
        if (!szNameBuf || !pfName) return E_INVALIDARG;
        *pfName = FALSE;
        // Tests one name and, on a match, also rewrites the caller's buffer, so a search for
        // "FONTSIZE" can come back as "FontSize". No terminator is written, because the existing
        // one stays in place.
        auto found = [&](const std::string& name) {
            if (!SameName(szNameBuf, name)) return false;
            // The buffer gets the name as the library spells it (same length).
            std::u16string stored = win32::Utf8ToWide(name);
            std::copy(stored.begin(), stored.end(), szNameBuf);
            return true;
        };
        // The search order decides which spelling is returned: an interface name, then its
        // members, then the next interface, and classes last. Parameter names are not searched,
        // and finding nothing is still S_OK with FALSE.
        for (const auto& itf : d_.dispinterfaces) {
            if (found(itf.name)) return *pfName = TRUE, S_OK;
            for (const auto& m : itf.members)
                if (found(m.name)) return *pfName = TRUE, S_OK;
        }
        for (const auto& c : d_.classes)
            if (found(c.name)) return *pfName = TRUE, S_OK;
        return S_OK;
    }
    STDMETHODIMP FindName(LPOLESTR szNameBuf, ULONG, ITypeInfo** ppTInfo, MEMBERID* rgMemId, USHORT* pcFound) override {
        if (!szNameBuf || !ppTInfo || !rgMemId || !pcFound) return E_INVALIDARG;
        // On entry *pcFound is the capacity of both output arrays; on return it is the number of
        // entries filled. With a capacity of 2 and matches in type infos 0, 3 and 4, the loop ends
        // after 0 and 3.
        USHORT wanted = *pcFound, n = 0;
        for (UINT i = 0; i < Count() && n < wanted; ++i) {
            // Stays MEMBERID_NIL when the type's own name matched, which tells the caller that the
            // hit is the type and not a member.
            MEMBERID id = MEMBERID_NIL;
            bool hit = false;
            if (i < InterfaceCount()) {
                const auto& itf = d_.dispinterfaces[i];
                hit = SameName(szNameBuf, itf.name);
                // Once hit is set, later members are passed over, so a type info adds at most one
                // entry and its first matching member supplies the id.
                for (const auto& m : itf.members)
                    if (!hit && SameName(szNameBuf, m.name)) hit = true, id = m.id;
            } else {
                hit = SameName(szNameBuf, d_.classes[i - InterfaceCount()].name);
            }
            if (hit) {
                GetTypeInfo(i, &ppTInfo[n]);
                rgMemId[n++] = id;
            }
        }
        *pcFound = n;
        return S_OK;
    }
    STDMETHODIMP_(void) ReleaseTLibAttr(TLIBATTR* pTLibAttr) override { delete pTLibAttr; }

private:
    TypeLibDescription d_;
};

TypeInfoObject::TypeInfoObject(TypeLibObject* lib, UINT index) : lib_(lib), index_(index) {}

TypeInfoObject::~TypeInfoObject() = default;

// The result is null for a coclass, which is how the other methods tell the two kinds apart.
const TypeLibDispInterface* TypeInfoObject::Interface() const {
    return index_ < lib_->InterfaceCount() ? &lib_->Description().dispinterfaces[index_] : nullptr;
}

const TypeLibClass* TypeInfoObject::Class() const {
    return index_ >= lib_->InterfaceCount() ? &lib_->Description().classes[index_ - lib_->InterfaceCount()] : nullptr;
}

const TypeLibMember* TypeInfoObject::NthMember(UINT index, bool property) const {
    const TypeLibDispInterface* itf = Interface();
    if (!itf) return nullptr;
    for (const TypeLibMember& m : itf->members) {
        if (m.isProperty != property) continue;
        // Only members of the wanted kind reach the countdown. For method A, property X, method B
        // and index 1 with property false, A lowers index to 0, X is skipped and B is returned.
        if (index-- == 0) return &m;
    }
    return nullptr;
}

// Searches methods and properties together; if two share an id, the first declared one is
// returned. A coclass has no members and gives null.
const TypeLibMember* TypeInfoObject::MemberById(MEMBERID id) const {
    const TypeLibDispInterface* itf = Interface();
    if (!itf) return nullptr;
    for (const TypeLibMember& m : itf->members)
        if (m.id == id) return &m;
    return nullptr;
}

STDMETHODIMP TypeInfoObject::GetTypeAttr(TYPEATTR** ppTypeAttr) {
    if (!ppTypeAttr) return E_INVALIDARG;
    const TypeLibDescription& d = lib_->Description();
    // Released by ReleaseTypeAttr with delete, so it has to come from a plain new. Fields that do
    // not apply to the type's kind stay zero.
    auto* a = new TYPEATTR{};
    a->lcid = d.lcid;
    a->memidConstructor = MEMBERID_NIL;
    a->memidDestructor = MEMBERID_NIL;
    a->cbAlignment = sizeof(void*);
    a->wMajorVerNum = d.majorVersion;
    a->wMinorVerNum = d.minorVersion;
    if (const TypeLibDispInterface* itf = Interface()) {
        a->guid = itf->iid;
        a->typekind = TKIND_DISPATCH;
        // Splits the members into the two counts that bound the indexes of GetFuncDesc and
        // GetVarDesc. Three methods and two properties give cFuncs 3 and cVars 2.
        for (const TypeLibMember& m : itf->members) (m.isProperty ? a->cVars : a->cFuncs)++;
        // Three slots come from IUnknown and four from IDispatch, so this is 56 bytes with 8-byte
        // pointers, however many members the interface lists.
        a->cbSizeVft = 7 * sizeof(void*);  // IDispatch's slots
        a->wTypeFlags = TYPEFLAG_FDISPATCHABLE | (itf->hidden ? TYPEFLAG_FHIDDEN : 0);
    } else {
        // Not checked for null, because Interface() being null already means that the index
        // belongs to a class.
        const TypeLibClass* c = Class();
        a->guid = c->clsid;
        a->typekind = TKIND_COCLASS;
        a->cImplTypes = static_cast<WORD>(c->interfaces.size());
        a->wTypeFlags = (c->canCreate ? TYPEFLAG_FCANCREATE : 0) | (c->isControl ? TYPEFLAG_FCONTROL : 0);
    }
    *ppTypeAttr = a;
    return S_OK;
}

STDMETHODIMP TypeInfoObject::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) {
    if (!ppFuncDesc) return E_INVALIDARG;
    *ppFuncDesc = nullptr;
    // The index counts methods only; properties are reached through GetVarDesc with an index of
    // their own.
    const TypeLibMember* m = NthMember(index, false);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    // Held by a unique_ptr while the vector grows, so a failed allocation does not leak the block.
    // Ownership passes to the caller at release().
    auto block = std::make_unique<FuncDescBlock>();
    for (const TypeLibParam& p : m->params) {
        ELEMDESC e{};
        e.tdesc.vt = p.vt;
        e.paramdesc.wParamFlags = PARAMFLAG_FIN;
        block->params.push_back(e);
    }
    FUNCDESC& f = block->desc;
    f.memid = m->id;
    // Taken after the last push_back, since growing the vector could move its elements. A method
    // without parameters gets null.
    f.lprgelemdescParam = block->params.empty() ? nullptr : block->params.data();
    f.funckind = FUNC_DISPATCH;
    f.invkind = INVOKE_FUNC;
    f.callconv = CC_STDCALL;
    f.cParams = static_cast<SHORT>(m->params.size());
    f.elemdescFunc.tdesc.vt = m->vt;
    *ppFuncDesc = &block.release()->desc;
    return S_OK;
}

STDMETHODIMP TypeInfoObject::GetVarDesc(UINT index, VARDESC** ppVarDesc) {
    if (!ppVarDesc) return E_INVALIDARG;
    *ppVarDesc = nullptr;
    // Counts properties only, so index 0 is the first property even when methods are declared
    // before it.
    const TypeLibMember* m = NthMember(index, true);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    auto* v = new VARDESC{};
    v->memid = m->id;
    v->elemdescVar.tdesc.vt = m->vt;
    v->wVarFlags = m->readOnly ? VARFLAG_FREADONLY : 0;
    v->varkind = VAR_DISPATCH;
    *ppVarDesc = v;
    return S_OK;
}

STDMETHODIMP TypeInfoObject::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) {
    if (!rgBstrNames || !pcNames) return E_INVALIDARG;
    *pcNames = 0;
    const TypeLibMember* m = MemberById(memid);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    // *pcNames is already 0 here, and returning early keeps the next line from writing into an
    // array with no room.
    if (cMaxNames == 0) return S_OK;
    // The member name takes slot 0 and the parameters follow in declaration order. For Move(x, y)
    // and cMaxNames 2 the result is "Move", "x" and a count of 2.
    rgBstrNames[(*pcNames)++] = com::BstrFromUtf8(m->name.c_str());
    for (const TypeLibParam& p : m->params) {
        if (*pcNames >= cMaxNames) break;
        rgBstrNames[(*pcNames)++] = com::BstrFromUtf8(p.name.c_str());
    }
    return S_OK;
}

STDMETHODIMP TypeInfoObject::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) {
    if (!pRefType) return E_INVALIDARG;
    const TypeLibClass* c = Class();
    if (!c || index >= c->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    // The handle given out is simply the type info index of the named interface, which
    // GetRefTypeInfo takes back. The lookup can fail because this object does not require every
    // class interface to be declared in the library.
    int i = lib_->IndexOfInterface(c->interfaces[index].name);
    if (i < 0) return TYPE_E_ELEMENTNOTFOUND;
    *pRefType = static_cast<HREFTYPE>(i);
    return S_OK;
}

STDMETHODIMP TypeInfoObject::GetImplTypeFlags(UINT index, INT* pImplTypeFlags) {
    if (!pImplTypeFlags) return E_INVALIDARG;
    const TypeLibClass* c = Class();
    if (!c || index >= c->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    // The two flags are independent, so a default event interface reports both bits.
    const TypeLibClassInterface& ci = c->interfaces[index];
    *pImplTypeFlags = (ci.isDefault ? IMPLTYPEFLAG_FDEFAULT : 0) | (ci.isSource ? IMPLTYPEFLAG_FSOURCE : 0);
    return S_OK;
}

STDMETHODIMP TypeInfoObject::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
    if (!rgszNames || !pMemId) return E_INVALIDARG;
    if (cNames == 0) return S_OK;
    // Presetting the results lets the parameter loop below recognize names that were not found.
    for (UINT i = 0; i < cNames; ++i) pMemId[i] = MEMBERID_NIL;
    const TypeLibDispInterface* itf = Interface();
    const TypeLibMember* found = nullptr;
    if (itf)
        for (const TypeLibMember& m : itf->members)
            if (!found && SameName(rgszNames[0], m.name)) found = &m;
    // A coclass also ends here, since it has no members to search.
    if (!found) return DISP_E_UNKNOWNNAME;
    // The first name selects the member and the rest name its parameters, whose ids are their
    // zero-based positions. For Move(x, y), the names "Move", "y", "z" give Move's id, 1 and
    // MEMBERID_NIL, with DISP_E_UNKNOWNNAME returned although the first two ids are filled in.
    pMemId[0] = found->id;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < cNames; ++i) {
        for (size_t p = 0; p < found->params.size(); ++p)
            if (SameName(rgszNames[i], found->params[p].name)) pMemId[i] = static_cast<MEMBERID>(p);
        if (pMemId[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

STDMETHODIMP TypeInfoObject::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                    VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (!Interface()) return TYPE_E_WRONGTYPEKIND;
    if (!pvInstance) return E_INVALIDARG;
    // Only ids that the description lists are forwarded; wFlags is passed on without being
    // compared with the member's kind.
    if (!MemberById(memid)) return DISP_E_MEMBERNOTFOUND;
    // A dispatch interface is invoked through the instance's own IDispatch.
    auto* dispatch = static_cast<IDispatch*>(pvInstance);
    // IDispatch::Invoke reserves its interface id argument, which must be IID_NULL. The locale is
    // the library's own.
    return dispatch->Invoke(memid, IID_NULL, lib_->Description().lcid, wFlags, pDispParams, pVarResult, pExcepInfo,
                            puArgErr);
}

STDMETHODIMP TypeInfoObject::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                              DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
    const std::string* name;
    const std::string* help;
    // MEMBERID_NIL asks for the documentation of the type itself. It must be handled before the
    // member search, which would look for a member with that id.
    if (memid == MEMBERID_NIL) {
        if (const TypeLibDispInterface* itf = Interface()) {
            name = &itf->name;
            help = &itf->help;
        } else {
            name = &Class()->name;
            help = &Class()->help;
        }
    } else {
        const TypeLibMember* m = MemberById(memid);
        if (!m) return TYPE_E_ELEMENTNOTFOUND;
        name = &m->name;
        help = &m->help;
    }
    const std::string& helpFile = lib_->Description().helpFile;
    if (pBstrName) *pBstrName = com::BstrFromUtf8(name->c_str());
    if (pBstrDocString) *pBstrDocString = com::BstrFromUtf8(help->c_str());
    if (pdwHelpContext) *pdwHelpContext = 0;
    if (pBstrHelpFile) *pBstrHelpFile = helpFile.empty() ? nullptr : com::BstrFromUtf8(helpFile.c_str());
    return S_OK;
}

STDMETHODIMP TypeInfoObject::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    // Handles refer to interfaces only, so an index that belongs to a class is refused even though
    // GetTypeInfo would accept it.
    if (hRefType >= lib_->InterfaceCount()) return TYPE_E_ELEMENTNOTFOUND;
    return lib_->GetTypeInfo(hRefType, ppTInfo);
}

STDMETHODIMP TypeInfoObject::CreateInstance(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) {
    if (!ppvObj) return E_INVALIDARG;
    *ppvObj = nullptr;
    const TypeLibClass* c = Class();
    // Only a coclass carries a class id to create from; for a dispinterface the output stays null.
    if (!c) return TYPE_E_WRONGTYPEKIND;
    return CoCreateInstance(c->clsid, pUnkOuter, CLSCTX_INPROC_SERVER, riid, ppvObj);
}

STDMETHODIMP TypeInfoObject::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
    if (ppTLib) {
        *ppTLib = lib_.Get();
        // The caller receives a reference of its own and must release it.
        lib_->AddRef();
    }
    if (pIndex) *pIndex = index_;
    return S_OK;
}

}  // namespace

HRESULT CreateTypeLibFromDescription(const TypeLibDescription& description, ITypeLib** library) {
    if (!library) return E_POINTER;
    *library = new TypeLibObject(description);
    return S_OK;
}

}  // namespace com
