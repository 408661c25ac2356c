/*
 * Checks the run-time class records and the exception macros. A small tree of effect classes is
 * declared with the DYNAMIC and DYNCREATE macros; the first two tests ask its records for names,
 * bases and kinship, and create objects from a record or from a class name. The last test throws
 * framework exceptions and follows who has to delete them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "mfc/afx.h"

namespace {

// A small family shaped like the transition effects: a dynamic base, effect
// classes created by class, and an intermediate class with no record of its own.
class CEffectBase : public CObject {
    DECLARE_DYNAMIC(CEffectBase)
public:
    // C_E_Fade sets 2 and C_E_Zoom sets 3, so the value tells which constructor ran.
    int value = 1;
};

class C_E_Fade : public CEffectBase {
    DECLARE_DYNCREATE(C_E_Fade)
public:
    C_E_Fade() { value = 2; }
};

class C_E_Zoom : public CEffectBase {
    DECLARE_DYNCREATE(C_E_Zoom)
public:
    C_E_Zoom() { value = 3; }
};

class C_E_Family : public CEffectBase {  // no record: answers CEffectBase
public:
    CString variant = "LineCross";
};

class C_E_FamilyMember : public C_E_Family {
    DECLARE_DYNCREATE(C_E_FamilyMember)
};

// The second argument is the nearest ancestor with a record of its own, which is why
// C_E_FamilyMember names CEffectBase and not C_E_Family, its direct base.
IMPLEMENT_DYNAMIC(CEffectBase, CObject)
IMPLEMENT_DYNCREATE(C_E_Fade, CEffectBase)
IMPLEMENT_DYNCREATE(C_E_Zoom, CEffectBase)
IMPLEMENT_DYNCREATE(C_E_FamilyMember, CEffectBase)

TEST(RuntimeClass, NamesAndChains) {
    C_E_Fade fade;
    EXPECT_STREQ(fade.GetRuntimeClass()->m_lpszClassName, "C_E_Fade");
    EXPECT_EQ(fade.GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CEffectBase));
    EXPECT_EQ(RUNTIME_CLASS(CEffectBase)->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
    EXPECT_STREQ(RUNTIME_CLASS(CObject)->m_lpszClassName, "CObject");

    EXPECT_TRUE(fade.IsKindOf(RUNTIME_CLASS(C_E_Fade)));
    EXPECT_TRUE(fade.IsKindOf(RUNTIME_CLASS(CEffectBase)));
    EXPECT_TRUE(fade.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(fade.IsKindOf(RUNTIME_CLASS(C_E_Zoom)));
    // Kinship is followed only from a class towards its bases, so a base object is not of a
    // derived kind.
    EXPECT_FALSE(CEffectBase().IsKindOf(RUNTIME_CLASS(C_E_Fade)));
    // DYNCREATE adds creation to the record but not serialization.
    EXPECT_FALSE(fade.IsSerializable());

    C_E_Family family;
    EXPECT_EQ(family.GetRuntimeClass(), RUNTIME_CLASS(CEffectBase));
    C_E_FamilyMember member;
    EXPECT_TRUE(member.IsKindOf(RUNTIME_CLASS(CEffectBase)));
    EXPECT_STREQ(member.GetRuntimeClass()->m_lpszClassName, "C_E_FamilyMember");

    // Collections carry records too.
    CObList list;
    EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CObList)));
    EXPECT_STREQ(list.GetRuntimeClass()->m_lpszClassName, "CObList");
}

TEST(RuntimeClass, CreateObjectByClassAndName) {
    // CreateObject returns a new heap object that the caller owns.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(C_E_Zoom)->CreateObject());
    ASSERT_NE(made, nullptr);
    // Must hold before the static_cast below, which checks nothing itself.
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(C_E_Zoom)));
    EXPECT_EQ(static_cast<C_E_Zoom*>(made.get())->value, 3);

    // A class without DYNCREATE cannot be created.
    EXPECT_EQ(RUNTIME_CLASS(CEffectBase)->CreateObject(), nullptr);

    std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("C_E_Fade"));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->GetRuntimeClass(), RUNTIME_CLASS(C_E_Fade));
    EXPECT_EQ(CRuntimeClass::FromName("C_E_Zoom"), RUNTIME_CLASS(C_E_Zoom));
    EXPECT_EQ(CRuntimeClass::FromName("c_e_zoom"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    // The name is known, but a DYNAMIC record has no way to create an object, so the result is
    // null as for an unknown name.
    EXPECT_EQ(CRuntimeClass::CreateObject("CEffectBase"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
}

TEST(Exceptions, TryCatchDeletesUnlessRethrown) {
    bool caught = false;
    TRY { AfxThrowMemoryException(); }
    CATCH(CMemoryException, e) {
        // Room for seven characters and the terminator, and "Out of " with its space is exactly
        // seven.
        char text[8];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_STREQ(text, "Out of ");  // cut to the buffer
        caught = true;
    }
    END_CATCH
    EXPECT_TRUE(caught);

    // THROW_LAST passes the same exception on, alive.
    CException* outer = nullptr;
    try {
        TRY { AfxThrowNotSupportedException(); }
        // THROW_LAST must keep the macros from deleting e, since the outer handler receives the
        // same pointer.
        CATCH_ALL(e) { THROW_LAST(); }
        END_CATCH_ALL
    } catch (CException* e) {
        outer = e;
    }
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(outer->IsKindOf(RUNTIME_CLASS(CNotSupportedException)));
    // Caught by a plain catch, so it is freed here by hand.
    outer->Delete();
}

}  // namespace
