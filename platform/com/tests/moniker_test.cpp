/*
 * Tests item monikers, the running object table, bind contexts, property bags and the moniker
 * enumerator, with a focus on reference counts. Stack objects with a visible count show whether a
 * table or context holds and drops its reference. A final Release that returns zero shows that a
 * heap object has no other owner left.
 */
#include <gtest/gtest.h>
#include "com/com.h"

namespace {

// Release counts without deleting, so the object can live on the stack. The count starts at 1 for
// the test itself.
struct CountedObject : IUnknown {
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(ItemMoniker, EqualityIgnoresCaseOfTheItem) {
    IMoniker *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(CreateItemMoniker(u"!", u"FilterGraph 1", &a), S_OK);
    ASSERT_EQ(CreateItemMoniker(u"!", u"FILTERGRAPH 1", &b), S_OK);
    ASSERT_EQ(CreateItemMoniker(u"!", u"FilterGraph 2", &c), S_OK);
    EXPECT_EQ(a->IsEqual(b), S_OK);
    EXPECT_EQ(a->IsEqual(c), S_FALSE);
    DWORD ha, hb;
    a->Hash(&ha);
    b->Hash(&hb);
    // Monikers that compare equal must hash alike, otherwise a lookup by hash would miss a name
    // that differs in case.
    EXPECT_EQ(ha, hb);
    LPOLESTR name = nullptr;
    ASSERT_EQ(a->GetDisplayName(nullptr, nullptr, &name), S_OK);
    EXPECT_EQ(std::u16string(name), u"!FilterGraph 1");
    CoTaskMemFree(name);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(c->Release(), 0u);
}

TEST(RunningObjectTable, RegisterFindRevokeKeepsReferencesBalanced) {
    IRunningObjectTable* rot = nullptr;
    ASSERT_EQ(GetRunningObjectTable(0, &rot), S_OK);
    CountedObject object;
    IMoniker* name = nullptr;
    ASSERT_EQ(CreateItemMoniker(u"!", u"graph", &name), S_OK);
    DWORD cookie = 0;
    // The keep-alive flag makes the table hold its own reference, which raises the count from 1 to
    // 2.
    ASSERT_EQ(rot->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, &object, name, &cookie), S_OK);
    EXPECT_EQ(object.refs, 2);

    IMoniker* lookup = nullptr;
    CreateItemMoniker(u"!", u"GRAPH", &lookup);
    EXPECT_EQ(rot->IsRunning(lookup), S_OK);
    IUnknown* found = nullptr;
    ASSERT_EQ(rot->GetObject(lookup, &found), S_OK);
    EXPECT_EQ(found, &object);
    found->Release();

    ASSERT_EQ(rot->Revoke(cookie), S_OK);
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(rot->Revoke(cookie), E_INVALIDARG);
    EXPECT_EQ(rot->IsRunning(lookup), S_FALSE);
    EXPECT_EQ(rot->GetObject(lookup, &found), MK_E_UNAVAILABLE);
    lookup->Release();
    // Zero here shows that the table kept no reference to the name after Revoke.
    EXPECT_EQ(name->Release(), 0u);
    rot->Release();
}

TEST(BindContext, HoldsBoundObjectsUntilReleased) {
    IBindCtx* ctx = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &ctx), S_OK);
    CountedObject object;
    ctx->RegisterObjectBound(&object);
    ctx->RegisterObjectParam(const_cast<LPOLESTR>(u"key"), &object);
    // The test's own reference, the bound object and the named parameter make 3; releasing the
    // context must drop the last two.
    EXPECT_EQ(object.refs, 3);
    IUnknown* param = nullptr;
    ASSERT_EQ(ctx->GetObjectParam(const_cast<LPOLESTR>(u"key"), &param), S_OK);
    param->Release();
    EXPECT_EQ(ctx->Release(), 0u);
    EXPECT_EQ(object.refs, 1);
}

TEST(PropertyBag, ReadsConvertToTheRequestedType) {
    IPropertyBag* bag = nullptr;
    ASSERT_EQ(com::CreateMemoryPropertyBag(&bag), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"Test Camera");
    ASSERT_EQ(bag->Write(u"FriendlyName", &v), S_OK);
    // The bag is read after this clear, so it must have kept its own copy of the string.
    VariantClear(&v);
    v.vt = VT_I4;
    v.lVal = 7;
    ASSERT_EQ(bag->Write(u"WaveInID", &v), S_OK);

    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BSTR;
    ASSERT_EQ(bag->Read(u"FriendlyName", &out, nullptr), S_OK);
    EXPECT_EQ(std::u16string(out.bstrVal), u"Test Camera");
    VariantClear(&out);

    // The incoming tag names the wanted type: the stored integer 7 comes back as text.
    out.vt = VT_BSTR;
    ASSERT_EQ(bag->Read(u"WaveInID", &out, nullptr), S_OK);
    EXPECT_EQ(std::u16string(out.bstrVal), u"7");
    VariantClear(&out);

    out.vt = VT_I4;
    EXPECT_EQ(bag->Read(u"FriendlyName", &out, nullptr), DISP_E_TYPEMISMATCH);
    VariantInit(&out);
    EXPECT_EQ(bag->Read(u"DevicePath", &out, nullptr), E_INVALIDARG);
    EXPECT_EQ(bag->Release(), 0u);
}

class NamedMoniker : public com::MonikerBase {
public:
    explicit NamedMoniker(std::u16string name) : name_(std::move(name)) {}

protected:
    CLSID MonikerClass() const override { return IID_IMoniker; }
    std::u16string DisplayName() const override { return name_; }

private:
    std::u16string name_;
};

TEST(MonikerEnumerator, NextSkipResetCloneAndReferences) {
    IMoniker* items[3] = {new NamedMoniker(u"a"), new NamedMoniker(u"b"), new NamedMoniker(u"c")};
    IEnumMoniker* e = nullptr;
    ASSERT_EQ(com::CreateMonikerEnumerator(items, 3, &e), S_OK);
    IMoniker* got[4] = {};
    ULONG fetched = 0;
    ASSERT_EQ(e->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0]->IsEqual(items[0]), S_OK);
    EXPECT_EQ(got[1]->IsEqual(items[0]), S_FALSE);
    got[0]->Release();
    got[1]->Release();
    IEnumMoniker* clone = nullptr;
    // The clone is taken after two items, so both enumerators have one left. The original then
    // asks for 4, gets 1 and reports S_FALSE.
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(e->Next(4, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    got[0]->Release();
    EXPECT_EQ(e->Skip(1), S_FALSE);
    e->Reset();
    EXPECT_EQ(e->Skip(3), S_OK);
    // Resetting and skipping the original must not move the clone, which still returns the third
    // item. A null count is allowed when one item is requested.
    ASSERT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0], items[2]);
    got[0]->Release();
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(e->Release(), 0u);
    // These are the references from creation; zero means the enumerator and its clone gave theirs
    // back.
    for (IMoniker* m : items) EXPECT_EQ(m->Release(), 0u);
}

}  // namespace
