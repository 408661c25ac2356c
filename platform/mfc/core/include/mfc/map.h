/*
 * Chained hash table whose hash comes from the HashKey overloads and whose key equality comes from
 * CompareElements; keys that compare equal must also hash alike. Lookup and insertion share
 * GetAssocAt, which reports the bucket as well as the node, so an insert hashes once. The bucket
 * vector may stay empty until the first insert, and inserts never enlarge it, so chains lengthen
 * as entries are added. The map owns its nodes, and a walk's POSITION is a node pointer that
 * removal of that node invalidates.
 */
#pragma once
// CMap: MFC's hash map, walked with GetStartPosition / GetNextAssoc in bucket
// order (newest first within a bucket), with MFC's hash functions.
#include <cstring>
#include <vector>

#include "mfc/array.h"

template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
    // Drops the low four bits, so 32 and 47 both hash to 2.
    return static_cast<UINT>(static_cast<ULONG_PTR>(key) >> 4);
}
template <class T>
inline UINT HashKey(T* key) {
    return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(key) >> 4);
}
inline UINT HashKey(LPCSTR key) {
    UINT nHash = 0;
    // Multiplies by 33 and adds each byte: "ab" gives 97 * 33 + 98 = 3299. Null hashes to 0, like
    // an empty text.
    if (key) {
        while (*key) nHash = (nHash << 5) + nHash + static_cast<UINT>(static_cast<unsigned char>(*key++));
    }
    return nHash;
}
inline UINT HashKey(const CString& key) { return HashKey(key.GetString()); }

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    struct CAssoc {
        CAssoc* pNext;
        // The bucket index, already reduced by the table size; GetNextAssoc resumes its scan just
        // after it.
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        UINT nHash;
        CAssoc* assoc = GetAssocAt(key, nHash);
        if (!assoc) return FALSE;
        rValue = assoc->value;
        return TRUE;
    }
    // The value of key, added (value-initialised) when missing.
    VALUE& operator[](ARG_KEY key) {
        UINT nHash;
        CAssoc* assoc = GetAssocAt(key, nHash);
        if (assoc) return assoc->value;
        // nHash was reduced by m_nHashTableSize, so it is a valid index only once this allocation
        // is made.
        if (m_table.empty()) m_table.assign(m_nHashTableSize, nullptr);
        assoc = new CAssoc{m_table[nHash], nHash, KEY(key), VALUE()};
        m_table[nHash] = assoc;
        ++m_nCount;
        return assoc->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key) {
        if (m_table.empty()) return FALSE;
        const UINT nHash = HashKey(static_cast<ARG_KEY>(key)) % m_nHashTableSize;
        // link addresses the pointer that leads to the node, so a chain's head and its inner nodes
        // unlink the same way.
        for (CAssoc** link = &m_table[nHash]; *link; link = &(*link)->pNext) {
            if (CompareElements(&(*link)->key, &key)) {
                CAssoc* gone = *link;
                *link = gone->pNext;
                delete gone;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        for (CAssoc* head : m_table) {
            while (head) {
                CAssoc* next = head->pNext;
                delete head;
                head = next;
            }
        }
        // m_nHashTableSize is kept, so the next insert rebuilds the same number of buckets.
        m_table.clear();
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        CAssoc* assoc = reinterpret_cast<CAssoc*>(rNextPosition);
        if (!assoc) AfxThrowInvalidArgException();
        if (rNextPosition == BEFORE_START_POSITION) {
            assoc = nullptr;
            for (size_t i = 0; i < m_table.size() && !assoc; ++i) assoc = m_table[i];
            if (!assoc) AfxThrowInvalidArgException();
        }
        // The position advances before the caller sees the entry, so the returned key can be
        // removed without upsetting the walk. From bucket 2, with 3 and 4 empty, the scan reaches
        // bucket 5; null means the end.
        CAssoc* next = assoc->pNext;
        for (size_t i = assoc->nHashValue + 1; !next && i < m_table.size(); ++i) next = m_table[i];
        rNextPosition = reinterpret_cast<POSITION>(next);
        rKey = assoc->key;
        rValue = assoc->value;
    }

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Sets the bucket count; only while the map is empty.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
        // A zero size would make the modulo in GetAssocAt divide by zero.
        if (m_nCount != 0 || hashSize == 0) return;
        m_table.clear();
        m_nHashTableSize = hashSize;
        if (bAllocNow) m_table.assign(hashSize, nullptr);
    }

private:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const {
        // Set even when nothing is found, because operator[] inserts at this index.
        nHash = HashKey(static_cast<ARG_KEY>(key)) % m_nHashTableSize;
        if (m_table.empty()) return nullptr;
        for (CAssoc* assoc = m_table[nHash]; assoc; assoc = assoc->pNext) {
            if (CompareElements(&assoc->key, &key)) return assoc;
        }
        return nullptr;
    }

    std::vector<CAssoc*> m_table;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};
