/*
 * Stores untyped pointers in linked nodes and hands out each node's address as an opaque POSITION.
 * CBaseList does the linking on void pointers, and CGenericList adds only casts, so every element
 * type shares one implementation. The list knows its elements just as void pointers and cannot
 * destroy them, so their lifetime stays with the caller. It takes no lock of its own here.
 */
#pragma once
// CBaseList/CGenericList: a doubly linked list of pointers addressed by POSITION.
#include "dshow/base/wxutil.h"

class CBaseList {
public:
    explicit CBaseList(LPCTSTR pName, INT iItems = 10);
    ~CBaseList();
    CBaseList(const CBaseList&) = delete;
    CBaseList& operator=(const CBaseList&) = delete;

    int GetCountI() const { return m_Count; }
    // An empty list has a null m_pFirst and so yields a null POSITION, which is what ends a loop
    // over the list.
    POSITION GetHeadPositionI() const { return PositionOf(m_pFirst); }
    POSITION GetTailPositionI() const { return PositionOf(m_pLast); }
    // Takes the position by reference so that the call can move it along; keep a copy first if the
    // current element may have to be removed.
    void* GetNextI(POSITION& rp) const;
    void* GetPrevI(POSITION& rp) const;
    void* GetI(POSITION p) const;
    POSITION FindI(void* pObj) const;
    void* RemoveHeadI();
    void* RemoveTailI();
    void* RemoveI(POSITION p);
    POSITION AddTailI(void* pObj);
    POSITION AddHeadI(void* pObj);
    POSITION AddAfterI(POSITION p, void* pObj);
    POSITION AddBeforeI(POSITION p, void* pObj);
    void RemoveAll();

protected:
    struct CNode {
        CNode* prev;
        CNode* next;
        void* object;
    };
    // A POSITION is the node's address, so it is valid only while that node is in the list, and
    // one from another list is not detected here.
    static CNode* NodeOf(POSITION p) { return reinterpret_cast<CNode*>(p); }
    static POSITION PositionOf(CNode* node) { return reinterpret_cast<POSITION>(node); }
    CNode* m_pFirst = nullptr;
    CNode* m_pLast = nullptr;
    LONG m_Count = 0;
};

template <class OBJECT>
class CGenericList : public CBaseList {
public:
    // The two unnamed BOOL arguments are accepted and ignored.
    explicit CGenericList(LPCTSTR pName, INT iItems = 10, BOOL = TRUE, BOOL = FALSE) : CBaseList(pName, iItems) {}

    POSITION GetHeadPosition() const { return GetHeadPositionI(); }
    POSITION GetTailPosition() const { return GetTailPositionI(); }
    int GetCount() const { return GetCountI(); }
    // The cast back is exact because the typed Add methods take an OBJECT pointer; storing a
    // pointer to another base class through AddTailI would break it.
    OBJECT* GetNext(POSITION& rp) const { return static_cast<OBJECT*>(GetNextI(rp)); }
    OBJECT* GetPrev(POSITION& rp) const { return static_cast<OBJECT*>(GetPrevI(rp)); }
    OBJECT* Get(POSITION p) const { return static_cast<OBJECT*>(GetI(p)); }
    OBJECT* GetHead() const { return Get(GetHeadPosition()); }
    OBJECT* RemoveHead() { return static_cast<OBJECT*>(RemoveHeadI()); }
    OBJECT* RemoveTail() { return static_cast<OBJECT*>(RemoveTailI()); }
    OBJECT* Remove(POSITION p) { return static_cast<OBJECT*>(RemoveI(p)); }
    POSITION AddBefore(POSITION p, OBJECT* pObj) { return AddBeforeI(p, pObj); }
    POSITION AddAfter(POSITION p, OBJECT* pObj) { return AddAfterI(p, pObj); }
    POSITION AddHead(OBJECT* pObj) { return AddHeadI(pObj); }
    POSITION AddTail(OBJECT* pObj) { return AddTailI(pObj); }
    POSITION Find(OBJECT* pObj) const { return FindI(pObj); }
};
