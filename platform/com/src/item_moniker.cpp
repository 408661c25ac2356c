// Item monikers: a delimiter and an item name, as the running object table entries use.
#include <cwctype>
#include "com/com.h"

// Implements a moniker whose display name is the delimiter followed by the item, compared without
// regard to ASCII case. MonikerBase supplies the shared behaviour on top of MonikerClass and
// DisplayName; IsEqual and Hash are overridden together, because monikers that compare equal must
// hash alike. CreateItemMoniker treats a null delimiter or item as empty text.
DEFINE_GUID(CLSID_ItemMoniker, 0x00000304, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

namespace {

class ItemMoniker : public com::MonikerBase {
public:
    ItemMoniker(std::u16string delim, std::u16string item) : delim_(std::move(delim)), item_(std::move(item)) {}

    STDMETHODIMP IsEqual(IMoniker* other) override {
        if (!other) return E_INVALIDARG;
        CLSID theirs;
        if (FAILED(other->GetClassID(&theirs)) || !IsEqualGUID(theirs, CLSID_ItemMoniker)) return S_FALSE;
        LPOLESTR name = nullptr;
        if (FAILED(other->GetDisplayName(nullptr, nullptr, &name)) || !name) return S_FALSE;
        // Copied before the task memory is freed. Whole names are compared, so delimiter "!" with
        // item "a" equals an empty delimiter with item "!a".
        std::u16string mine = DisplayName(), theirsName(name);
        CoTaskMemFree(name);
        return Fold(mine) == Fold(theirsName) ? S_OK : S_FALSE;
    }
    STDMETHODIMP Hash(DWORD* pdwHash) override {
        if (!pdwHash) return E_POINTER;
        DWORD h = 0;
        // Wraps modulo 2^32. The name "!a" folds to "!A": the first step gives 33, the second 33 *
        // 31 + 65 = 1088.
        for (char16_t c : Fold(DisplayName())) h = h * 31 + c;
        *pdwHash = h;
        return S_OK;
    }
    STDMETHODIMP IsSystemMoniker(DWORD* pdwMksys) override {
        if (!pdwMksys) return E_POINTER;
        *pdwMksys = MKSYS_ITEMMONIKER;
        return S_OK;
    }

protected:
    CLSID MonikerClass() const override { return CLSID_ItemMoniker; }
    std::u16string DisplayName() const override { return delim_ + item_; }

private:
    // Changes a to z only; accented and other letters still compare exactly.
    static std::u16string Fold(std::u16string s) {
        for (char16_t& c : s)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        return s;
    }
    std::u16string delim_;
    std::u16string item_;
};

}  // namespace

extern "C" HRESULT CreateItemMoniker(LPCOLESTR lpszDelim, LPCOLESTR lpszItem, LPMONIKER* ppmk) {
    if (!ppmk) return E_INVALIDARG;
    *ppmk = new ItemMoniker(lpszDelim ? lpszDelim : u"", lpszItem ? lpszItem : u"");
    return S_OK;
}
