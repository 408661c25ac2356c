/*
 * Puts MFC's array interface over a std::vector that holds all the elements. Calls that add
 * elements first pass through Reserve, which sets the capacity by the grow-by rule, and then
 * change the vector's size; Add and SetAtGrow get there by way of SetSize. Indexed access goes
 * through Checked. A call that grows, empties or trims the array can move or free the storage, so
 * earlier references and GetData pointers must not be kept across it. CTypedPtrArray adds only
 * casts to its base array and has no state of its own.
 */
#pragma once
// CArray: MFC's growable array. It grows by its grow-by count, or by default
// by an eighth of its size (at least 4, at most 1024 elements); new elements
// are value-initialised (zero for plain types). An index out of range throws
// CInvalidArgException*, as MFC does, instead of touching memory.
#include <utility>
#include <vector>

#include "mfc/exception.h"

// Compares the elements with ==, so for elements that are character pointers it compares
// addresses, not text, unless specialised.
template <class T1, class T2>
inline BOOL CompareElements(const T1* pElement1, const T2* pElement2) {
    return *pElement1 == *pElement2;
}

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    // Gives -1 for an empty array, so a loop up to and including it runs zero times.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // nGrowBy -1 keeps the current grow-by count (0: the default rule).
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
        // Stored before the size is checked or applied, so SetSize(0, n) empties the array and
        // still sets the step for its next allocation.
        if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
        if (nNewSize < 0) AfxThrowInvalidArgException();
        if (nNewSize == 0) {
            RemoveAll();
            return;
        }
        // Comes before resize, which would otherwise choose the new capacity by the vector's own
        // rule. When the array shrinks, the capacity stays.
        Reserve(nNewSize);
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // Reserve then treats the next growth as a first allocation.
    void RemoveAll() { std::vector<TYPE>().swap(m_data); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
        if (nIndex < 0) AfxThrowInvalidArgException();
        if (nIndex >= GetSize()) {
            TYPE copy(newElement);  // newElement may live in this array
            // Slots between the old end and nIndex are value-initialised: with 2 elements, an
            // index of 5 gives size 6, and 2 to 4 are blank.
            SetSize(nIndex + 1);
            m_data[static_cast<size_t>(nIndex)] = std::move(copy);
            return;
        }
        m_data[static_cast<size_t>(nIndex)] = newElement;
    }
    INT_PTR Add(ARG_TYPE newElement) {
        const INT_PTR nIndex = GetSize();
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }
    // Appends a copy of src; returns the index of its first element here.
    INT_PTR Append(const CArray& src) {
        const INT_PTR nOldSize = GetSize();
        // The copy allows an array to be appended to itself; a vector must not insert a range of
        // its own elements.
        const std::vector<TYPE> copy(src.m_data);
        Reserve(nOldSize + static_cast<INT_PTR>(copy.size()));
        m_data.insert(m_data.end(), copy.begin(), copy.end());
        return nOldSize;
    }
    void Copy(const CArray& src) {
        // Takes over the elements only; the grow-by count of this array stays.
        if (&src != this) m_data = src.m_data;
    }

    // Inserting at or past the end grows the array to make room.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
        if (nIndex < 0 || nCount <= 0) {
            if (nIndex < 0 || nCount < 0) AfxThrowInvalidArgException();
            return;
        }
        // newElement may refer to an element of this array, which the growth below can move.
        TYPE copy(newElement);
        if (nIndex >= GetSize()) {
            // With 3 elements, inserting 2 at index 5 gives size 7: 3 and 4 are blank, and the
            // loop below fills 5 and 6.
            SetSize(nIndex + nCount);
        } else {
            Reserve(GetSize() + nCount);
            m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), TYPE());
        }
        for (INT_PTR i = 0; i < nCount; ++i) m_data[static_cast<size_t>(nIndex + i)] = copy;
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
        if (!pNewArray || nStartIndex < 0) AfxThrowInvalidArgException();
        const std::vector<TYPE> copy(pNewArray->m_data);
        if (copy.empty()) return;
        // Makes room for all the elements by filling it with the first one; the loop then writes
        // the real values over them.
        InsertAt(nStartIndex, copy[0], static_cast<INT_PTR>(copy.size()));
        for (size_t i = 0; i < copy.size(); ++i) m_data[static_cast<size_t>(nStartIndex) + i] = copy[i];
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
        // A count of 0 is accepted even at nIndex == GetSize() and removes nothing.
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize()) AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

    // The current capacity, as MFC's m_nMaxSize.
    INT_PTR GetAllocSize() const { return static_cast<INT_PTR>(m_data.capacity()); }

private:
    size_t Checked(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException();
        return static_cast<size_t>(nIndex);
    }
    void Reserve(INT_PTR nNewSize) {
        const INT_PTR nMax = static_cast<INT_PTR>(m_data.capacity());
        if (nNewSize <= nMax) return;
        if (m_data.capacity() == 0) {
            // The first allocation takes the larger of the request and the grow-by count, so under
            // the default rule it asks for just the requested size.
            m_data.reserve(static_cast<size_t>(nNewSize > m_nGrowBy ? nNewSize : m_nGrowBy));
            return;
        }
        INT_PTR nGrowBy = m_nGrowBy;
        if (nGrowBy == 0) {
            nGrowBy = GetSize() / 8;
            nGrowBy = nGrowBy < 4 ? 4 : (nGrowBy > 1024 ? 1024 : nGrowBy);
        }
        // Grows by at least one step, or straight to the request if that is larger. Full at 10
        // elements by the default rule, the step is 10 / 8 = 1, raised to 4: a request for 11
        // reserves 14, one for 20 reserves 20.
        const INT_PTR nNewMax = nNewSize < nMax + nGrowBy ? nMax + nGrowBy : nNewSize;
        m_data.reserve(static_cast<size_t>(nNewMax));
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

// An array of pointers to BASE_CLASS's element type, typed as TYPE.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    // Returns the base array's own slot seen as a TYPE, so that a[i] = p writes into the array. A
    // static_cast could not give such a reference, only a converted copy.
    TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) {
        BASE_CLASS::InsertAt(nIndex, newElement, nCount);
    }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};
