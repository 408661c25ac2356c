// CObject and runtime class records.
#include "mfc/object.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Registry of runtime class records. It stores plain pointers, so a registered record must outlive
// every lookup; lock guards the vector.
struct ClassList {
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;
};

// Built on first use, because AFX_CLASSINIT objects in other source files may register before this
// file's own statics are initialized.
ClassList& Classes() {
    static ClassList list;
    return list;
}

}  // namespace

// Schema 0xFFFF marks a class as not serializable, and the null base pointer ends the walk in
// IsDerivedFrom.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT _init_CObject(&CObject::classCObject);

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) {
    ClassList& list = Classes();
    std::lock_guard<std::mutex> hold(list.lock);
    list.classes.push_back(pNewClass);
}

CObject* CRuntimeClass::CreateObject() {
    if (!m_pfnCreateObject) return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        // Running out of memory gives null, like a missing factory; other exceptions pass through.
        return nullptr;
    }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    // Starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == pBaseClass) return TRUE;
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (!lpszClassName) return nullptr;
    ClassList& list = Classes();
    std::lock_guard<std::mutex> hold(list.lock);
    for (CRuntimeClass* c : list.classes) {
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    CRuntimeClass* c = FromName(lpszClassName);
    // FromName has released the lock by now, so a constructor may look up classes itself.
    return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

void CObject::Serialize(CArchive&) {}

void CObject::Dump(CDumpContext&) const {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
