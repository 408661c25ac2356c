// CBaseList: a doubly linked list of pointers addressed by POSITION.
#include "dshow/streams.h"

// Stores caller-owned pointers in a chain of nodes and hands out node positions as handles. Adding
// and removing keep m_pFirst, m_pLast and m_Count in step with the chain, and both ends are null
// when the list is empty. A position is valid until its node is removed; a null one marks the end
// of a walk. Nothing here locks, so callers must serialise access.
CBaseList::CBaseList(LPCTSTR, INT) {}
CBaseList::~CBaseList() { RemoveAll(); }

void CBaseList::RemoveAll() {
    CNode* node = m_pFirst;
    while (node) {
        CNode* next = node->next;
        delete node;
        node = next;
    }
    m_pFirst = m_pLast = nullptr;
    m_Count = 0;
}

// Returns the object at rp and then moves rp on; at the tail rp becomes null, which ends the loop.
void* CBaseList::GetNextI(POSITION& rp) const {
    if (!rp) return nullptr;
    auto* node = NodeOf(rp);
    rp = PositionOf(node->next);
    return node->object;
}

void* CBaseList::GetPrevI(POSITION& rp) const {
    if (!rp) return nullptr;
    auto* node = NodeOf(rp);
    rp = PositionOf(node->prev);
    return node->object;
}

void* CBaseList::GetI(POSITION p) const { return p ? NodeOf(p)->object : nullptr; }

POSITION CBaseList::FindI(void* pObj) const {
    for (CNode* node = m_pFirst; node; node = node->next)
        if (node->object == pObj) return PositionOf(node);
    return nullptr;
}

void* CBaseList::RemoveHeadI() { return RemoveI(PositionOf(m_pFirst)); }
void* CBaseList::RemoveTailI() { return RemoveI(PositionOf(m_pLast)); }

// A missing neighbour means the node was an end of the list, so the end pointer moves instead. The
// object is returned, not destroyed.
void* CBaseList::RemoveI(POSITION p) {
    if (!p) return nullptr;
    auto* node = NodeOf(p);
    if (node->prev) node->prev->next = node->next;
    else m_pFirst = node->next;
    if (node->next) node->next->prev = node->prev;
    else m_pLast = node->prev;
    void* object = node->object;
    delete node;
    --m_Count;
    return object;
}

POSITION CBaseList::AddTailI(void* pObj) {
    auto* node = new CNode{m_pLast, nullptr, pObj};
    if (m_pLast) m_pLast->next = node;
    else m_pFirst = node;
    m_pLast = node;
    ++m_Count;
    return PositionOf(node);
}

POSITION CBaseList::AddHeadI(void* pObj) {
    auto* node = new CNode{nullptr, m_pFirst, pObj};
    if (m_pFirst) m_pFirst->prev = node;
    else m_pLast = node;
    m_pFirst = node;
    ++m_Count;
    return PositionOf(node);
}

POSITION CBaseList::AddAfterI(POSITION p, void* pObj) {
    if (!p) return AddHeadI(pObj);
    auto* at = NodeOf(p);
    if (at == m_pLast) return AddTailI(pObj);
    auto* node = new CNode{at, at->next, pObj};
    at->next->prev = node;
    at->next = node;
    ++m_Count;
    return PositionOf(node);
}

// Null adds at the tail here but at the head in AddAfterI, as if the null position lay beyond
// either end.
POSITION CBaseList::AddBeforeI(POSITION p, void* pObj) {
    if (!p) return AddTailI(pObj);
    auto* at = NodeOf(p);
    if (at == m_pFirst) return AddHeadI(pObj);
    return AddAfterI(PositionOf(at->prev), pObj);
}
