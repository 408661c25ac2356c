/*
 * Checks the MFC array, list and map classes by running short sequences of changes and comparing
 * the whole content after them. String collections are flattened to comma-separated text, so a
 * single comparison covers both order and count. The steps within a test build on each other:
 * positions, sizes and capacities from earlier lines are used by later ones, so inserting or
 * moving a step changes the numbers expected below it. Each test makes its own containers and
 * shares nothing with the others.
 */
#include <gtest/gtest.h>

#include <string>

#include "mfc/afx.h"

namespace {

// GetNext returns the current element and moves pos on, leaving it null after the last one. The
// comma after every element makes empty ones visible.
template <class List>
std::string Join(const List& list) {
    std::string out;
    POSITION pos = list.GetHeadPosition();
    while (pos) {
        out += static_cast<LPCSTR>(list.GetNext(pos));
        out += ',';
    }
    return out;
}

// Being no template, this overload is preferred for CStringArray, which is walked by index instead
// of by POSITION.
std::string Join(const CStringArray& a) {
    std::string out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) {
        out += static_cast<LPCSTR>(a[i]);
        out += ',';
    }
    return out;
}

TEST(Arrays, InsertRemoveAndGrow) {
    CStringArray a;
    // Add returns the index of the new element.
    EXPECT_EQ(a.Add("b"), 0);
    EXPECT_EQ(a.Add(CString("d")), 1);
    a.InsertAt(0, "a");
    a.InsertAt(2, "c");
    a.InsertAt(4, "e");  // at the end
    EXPECT_EQ(Join(a), "a,b,c,d,e,");
    a.InsertAt(7, "h");  // past the end grows with empty elements
    EXPECT_EQ(Join(a), "a,b,c,d,e,,,h,");
    // Takes out the two empty elements that the insert at 7 created at 5 and 6.
    a.RemoveAt(5, 2);
    a.RemoveAt(0);
    EXPECT_EQ(Join(a), "b,c,d,e,h,");
    EXPECT_EQ(a.GetUpperBound(), 4);
    // The size is 5 here, so writing at 6 grows it to 7 and leaves element 5 empty.
    a.SetAtGrow(6, "z");
    EXPECT_EQ(a.GetSize(), 7);
    EXPECT_STREQ(a[5], "");
    // The last argument is a repeat count, so two copies of "x" go in and the size becomes 9.
    a.InsertAt(1, "x", 2);
    EXPECT_EQ(Join(a), "b,x,x,c,d,e,h,,z,");
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(Arrays, OutOfRangeThrowsInsteadOfTouchingMemory) {
    CDWordArray a;
    a.SetSize(3);
    EXPECT_EQ(a[0], 0u);  // new elements are zero
    // Succeeds only if f throws a CInvalidArgException. MFC exceptions are caught by pointer and
    // must be released with Delete.
    auto expectThrow = [](auto&& f) {
        bool thrown = false;
        try {
            f();
        } catch (CException* e) {
            thrown = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
            e->Delete();
        }
        EXPECT_TRUE(thrown);
    };
    expectThrow([&] { (void)a.GetAt(3); });
    expectThrow([&] { (void)a[-1]; });
    expectThrow([&] { a.SetAt(5, 1); });
    // Index 2 is valid, but two elements from there would reach index 3. The call must be refused
    // as a whole, which the size check at the end confirms.
    expectThrow([&] { a.RemoveAt(2, 2); });
    expectThrow([&] { a.RemoveAt(-1); });
    EXPECT_EQ(a.GetSize(), 3);
}

TEST(Arrays, DefaultGrowthRuleAndAppendCopy) {
    CPtrArray a;
    int x = 0;
    a.Add(&x);
    EXPECT_EQ(a.GetAllocSize(), 1);  // the first allocation is exact
    a.Add(&x);
    EXPECT_EQ(a.GetAllocSize(), 5);  // then at least 4 more
    // Brings the size to 100. Only a lower bound is checked, so the test does not fix the exact
    // growth steps.
    for (int i = 0; i < 98; ++i) a.Add(&x);
    EXPECT_GE(a.GetAllocSize(), 100);
    a.SetSize(a.GetSize(), 50);  // a grow-by count replaces the rule
    const INT_PTR before = a.GetAllocSize();
    // One element more than fits makes the array grow by the 50 set above, not by 1.
    a.SetSize(before + 1);
    EXPECT_EQ(a.GetAllocSize(), before + 50);

    CUIntArray u, v;
    u.Add(1);
    u.Add(2);
    v.Add(9);
    // Append returns the old size, which is the index of the first element added.
    EXPECT_EQ(u.Append(v), 2);
    EXPECT_EQ(u.GetSize(), 3);
    EXPECT_EQ(u[2], 9u);
    // Source and target share storage here, so growing must not lose the elements still to be
    // copied. The result is 1, 2, 9, 1, 2, 9.
    u.Append(u);  // appending itself doubles it
    EXPECT_EQ(u.GetSize(), 6);
    v.Copy(u);
    EXPECT_EQ(v.GetSize(), 6);
    EXPECT_EQ(v[5], 9u);
    CByteArray b;
    b.SetSize(4);
    b.GetData()[3] = 7;
    EXPECT_EQ(b[3], 7);
}

TEST(Lists, PositionsInsertRemoveFind) {
    CStringList list;
    // Positions b and d are kept and used again after other inserts, which shows that changes
    // elsewhere in the list do not invalidate them.
    POSITION b = list.AddTail("b");
    list.AddHead("a");
    POSITION d = list.AddTail("d");
    list.InsertBefore(d, "c");
    list.InsertAfter(d, "e");
    // A null position means the head for InsertBefore and the tail for InsertAfter.
    list.InsertBefore(nullptr, "0");
    list.InsertAfter(nullptr, "f");
    EXPECT_EQ(Join(list), "0,a,b,c,d,e,f,");
    EXPECT_EQ(list.GetCount(), 7);

    list.RemoveAt(b);
    EXPECT_STREQ(list.RemoveHead(), "0");
    EXPECT_STREQ(list.RemoveTail(), "f");
    EXPECT_EQ(Join(list), "a,c,d,e,");
    EXPECT_STREQ(list.GetHead(), "a");
    EXPECT_STREQ(list.GetTail(), "e");

    POSITION found = list.Find("d");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, d);
    // The search starts after the given position, so the only "d" is not found again.
    EXPECT_EQ(list.Find("d", found), nullptr);
    EXPECT_EQ(list.Find("zz"), nullptr);
    list.SetAt(found, "D");
    // The list is now a, c, D, e, so index 2 is the replaced element and index 4 is one past the
    // end.
    EXPECT_STREQ(list.GetAt(list.FindIndex(2)), "D");
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    // Walking backwards.
    std::string back;
    for (POSITION p = list.GetTailPosition(); p;) back += static_cast<LPCSTR>(list.GetPrev(p));
    EXPECT_EQ(back, "eDca");

    // Removing the element just returned by GetNext is the usual MFC idiom.
    POSITION p = list.GetHeadPosition();
    while (p) {
        POSITION here = p;
        // GetNext has already moved p to the following element, so removing here does not break
        // the walk.
        if (list.GetNext(p) == "c") list.RemoveAt(here);
    }
    EXPECT_EQ(Join(list), "a,D,e,");

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    bool thrown = false;
    try {
        // Taking from an empty list must throw, since there is no element to return.
        list.RemoveHead();
    } catch (CException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(Lists, ObListOfOwnedObjectsAndListAppend) {
    CObList effects;
    for (int i = 0; i < 4; ++i) effects.AddTail(new CObArray);
    CObList copy;
    // Passing a list appends its elements, not the list itself as one object. Only pointers are
    // copied, so both lists refer to the same four objects.
    copy.AddTail(&effects);
    copy.AddHead(&effects);
    EXPECT_EQ(copy.GetCount(), 8);
    EXPECT_EQ(copy.GetHead(), effects.GetHead());
    EXPECT_EQ(copy.GetTail(), effects.GetTail());
    effects.AddTail(&effects);  // appending itself doubles it once
    EXPECT_EQ(effects.GetCount(), 8);
    // After doubling, the first four entries are the four distinct objects and the last four
    // repeat them. Deleting just the first four frees each object once; the pointers left in both
    // lists are not followed again.
    for (int i = 0; i < 4; ++i) delete effects.RemoveHead();

    CTypedPtrList<CPtrList, int*> typed;
    int v = 5;
    typed.AddTail(&v);
    POSITION pos = typed.GetHeadPosition();
    // The typed wrapper returns int* directly, so no cast from void* is needed.
    int* got = typed.GetNext(pos);
    EXPECT_EQ(*got, 5);
}

TEST(Maps, LookupSetRemoveAndWalk) {
    CMapStringToString m;
    m.SetAt("one", "1");
    // Indexing with a new key creates the entry, while SetAt on an existing key replaces its
    // value. The count therefore stays at 2.
    m["two"] = "2";
    m.SetAt("one", "uno");
    CString value;
    EXPECT_TRUE(m.Lookup("one", value));
    EXPECT_STREQ(value, "uno");
    EXPECT_FALSE(m.Lookup("ONE", value));
    EXPECT_EQ(m.GetCount(), 2);

    for (int i = 0; i < 100; ++i) {
        CString k;
        k.Format("k%d", i);
        m[k] = k;
    }
    EXPECT_EQ(m.GetCount(), 102);
    EXPECT_TRUE(m.RemoveKey("k50"));
    EXPECT_FALSE(m.RemoveKey("k50"));
    int walked = 0;
    POSITION pos = m.GetStartPosition();
    while (pos) {
        CString k, v;
        m.GetNextAssoc(pos, k, v);
        // Hash order is not fixed, so the walk checks each pair by itself. "one" and "two" do not
        // start with 'k' and are only counted: 102 entries less "k50" gives 101.
        if (k.Left(1) == "k") {
            EXPECT_EQ(k, v);
        }
        ++walked;
    }
    EXPECT_EQ(walked, 101);

    CMapPtrToPtr pm;
    int a = 0, b = 0;
    pm[&a] = &b;
    void* out = nullptr;
    EXPECT_TRUE(pm.Lookup(&a, out));
    EXPECT_EQ(out, &b);
    // &b is stored as a value, not as a key, so looking it up fails.
    EXPECT_FALSE(pm.Lookup(&b, out));
    pm.RemoveAll();
    EXPECT_EQ(pm.GetStartPosition(), nullptr);

    CMapStringToPtr sp;
    // The table size is set while the map is still empty.
    sp.InitHashTable(7);
    sp.SetAt("x", &a);
    EXPECT_EQ(sp.GetHashTableSize(), 7u);
    void* px = nullptr;
    EXPECT_TRUE(sp.Lookup("x", px));
    EXPECT_EQ(px, &a);
}

}  // namespace
