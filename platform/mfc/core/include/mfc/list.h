/*
 * Elements live in separately allocated nodes, and a POSITION is simply a node's address cast to
 * an opaque type. Public calls turn positions back into nodes through Node, which rejects the two
 * invalid values, while insertions go through Link and single removals through Unlink, so the end
 * pointers and the count change together there. CTypedPtrList adds no storage; it casts the
 * pointers of an underlying list to a more specific pointer type on the way in and out.
 */
#pragma once
// CList: MFC's doubly linked list walked with POSITIONs. A POSITION stays
// valid until its own element is removed. Asking an empty list for its head or
// tail, or a NULL position for its element, throws CInvalidArgException*.
#include "mfc/array.h"

// TYPE is what a node stores and ARG_TYPE is how a value is passed in. Link builds the stored
// element with TYPE(value), so TYPE must be constructible from ARG_TYPE.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    // The block size is how MFC groups node allocations; kept for its signature.
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }

    // The value is copied out before Unlink, because Unlink deletes the node that holds it. An
    // empty list throws before anything changes.
    TYPE RemoveHead() {
        CNode* node = NonEmpty(m_pNodeHead);
        TYPE value = node->data;
        Unlink(node);
        return value;
    }
    TYPE RemoveTail() {
        CNode* node = NonEmpty(m_pNodeTail);
        TYPE value = node->data;
        Unlink(node);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return Position(Link(nullptr, m_pNodeHead, newElement)); }
    POSITION AddTail(ARG_TYPE newElement) { return Position(Link(m_pNodeTail, nullptr, newElement)); }
    void AddHead(CList* pNewList) {
        if (!pNewList) return;
        // Walk backwards so the other list keeps its order in front of ours.
        CNode* last = pNewList->m_pNodeTail;
        // The count is taken before the loop so that a list can be added to itself. With 1, 2 the
        // loop runs twice and gives 1, 2, 1, 2; following the links alone would keep meeting the
        // nodes just added.
        const INT_PTR n = pNewList->m_nCount;
        for (INT_PTR i = 0; i < n && last; ++i, last = last->pPrev) AddHead(last->data);
    }
    void AddTail(CList* pNewList) {
        if (!pNewList) return;
        CNode* first = pNewList->m_pNodeHead;
        const INT_PTR n = pNewList->m_nCount;
        for (INT_PTR i = 0; i < n && first; ++i, first = first->pNext) AddTail(first->data);
    }

    void RemoveAll() {
        CNode* node = m_pNodeHead;
        while (node) {
            // The link must be read before the delete, since the node is gone afterwards.
            CNode* next = node->pNext;
            delete node;
            node = next;
        }
        m_pNodeHead = m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return Position(m_pNodeHead); }
    POSITION GetTailPosition() const { return Position(m_pNodeTail); }
    // The element at rPosition; rPosition moves to the next (NULL after the last).
    TYPE& GetNext(POSITION& rPosition) {
        CNode* node = Node(rPosition);
        // The position advances before the element is returned, so a loop can keep the old
        // position, call GetNext, and then remove the old element without losing its place.
        rPosition = Position(node->pNext);
        return node->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const {
        CNode* node = Node(rPosition);
        rPosition = Position(node->pNext);
        return node->data;
    }
    TYPE& GetPrev(POSITION& rPosition) {
        CNode* node = Node(rPosition);
        rPosition = Position(node->pPrev);
        return node->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const {
        CNode* node = Node(rPosition);
        rPosition = Position(node->pPrev);
        return node->data;
    }
    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Node(position)); }

    // A NULL position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        // NULL is handled first because Node would throw on it.
        if (!position) return AddHead(newElement);
        CNode* node = Node(position);
        return Position(Link(node->pPrev, node, newElement));
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        if (!position) return AddTail(newElement);
        CNode* node = Node(position);
        return Position(Link(node, node->pNext, newElement));
    }

    // The first element equal to searchValue after startAfter (NULL: from the head).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
        // The search starts one past startAfter, so passing the previous hit back in finds the
        // next match. If startAfter is the last element, the loop does not run and the result is
        // NULL.
        CNode* node = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
        for (; node; node = node->pNext) {
            if (CompareElements(&node->data, &searchValue)) return Position(node);
        }
        return nullptr;
    }
    // The position of the nIndex-th element from the head; NULL when out of range.
    POSITION FindIndex(INT_PTR nIndex) const {
        // This check keeps the walk below from running off the end: with 3 elements, index 2 takes
        // two steps to the tail and index 3 is refused. The cost grows with the index.
        if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
        CNode* node = m_pNodeHead;
        while (nIndex--) node = node->pNext;
        return Position(node);
    }

private:
    static POSITION Position(CNode* node) { return reinterpret_cast<POSITION>(node); }
    // Only NULL and BEFORE_START_POSITION are detected. The caller must make sure that any other
    // position belongs to a live element of this list, because the cast cannot check it.
    static CNode* Node(POSITION pos) {
        if (!pos || pos == BEFORE_START_POSITION) AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }
    // Given the head or tail pointer, which is null exactly when the list is empty.
    static CNode* NonEmpty(CNode* node) {
        if (!node) AfxThrowInvalidArgException();
        return node;
    }
    // Inserts between two neighbours, which must be adjacent; a null prev makes the node the new
    // head and a null next the new tail. In an empty list both are null, so the node becomes both
    // ends.
    CNode* Link(CNode* prev, CNode* next, ARG_TYPE value) {
        // The initialisers follow the field order of CNode, next before prev. The element is
        // copied before any link changes, so a copy that throws leaves the list as it was.
        CNode* node = new CNode{next, prev, TYPE(value)};
        if (prev) prev->pNext = node;
        else m_pNodeHead = node;
        if (next) next->pPrev = node;
        else m_pNodeTail = node;
        ++m_nCount;
        return node;
    }
    // Closes the gap around the node, moving the head or tail when there is no neighbour on that
    // side, then frees it. Positions of other elements stay usable, as their nodes do not move.
    void Unlink(CNode* node) {
        if (node->pPrev) node->pPrev->pNext = node->pNext;
        else m_pNodeHead = node->pNext;
        if (node->pNext) node->pNext->pPrev = node->pPrev;
        else m_pNodeTail = node->pPrev;
        --m_nCount;
        delete node;
    }

    // Both ends are null when the count is 0; otherwise the head has no pPrev and the tail no
    // pNext.
    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

// A list of pointers typed as TYPE over CObList or CPtrList.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    // The stored pointer itself is reinterpreted so that callers can assign through the reference.
    // No address adjustment takes place, so over CObList the CObject base must lie at the start of
    // the class TYPE points to.
    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    // Declaring this name hides the base overloads, including the one that takes a whole list;
    // that one has to be called with the base class named.
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
};
