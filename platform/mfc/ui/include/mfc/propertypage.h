#pragma once
// Property pages: CPropertyPage, a child dialog shown as one page of a sheet,
// and COlePropertyPage, a child dialog offered as a COM property page
// (IPropertyPage) that edits the objects its frame gives it.
#include "com/com.h"
#include "mfc/afxwin.h"
#include "mfc/modulestate.h"

#include <vector>

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override = default;

    // The page becomes the current one; FALSE refuses.
    virtual BOOL OnSetActive();
    // The page stops being the current one; FALSE (data that does not validate) keeps it.
    virtual BOOL OnKillActive();
    // The sheet's Apply or OK: FALSE keeps the changes pending.
    virtual BOOL OnApply();
    virtual void OnReset();
    void SetModified(BOOL bChanged = TRUE) { m_bModified = bChanged; }
    BOOL IsModified() const { return m_bModified; }

    CString m_strCaption;

protected:
    // A page does not end like a dialog: OK and Cancel reach the sheet.
    void OnOK() override {}
    void OnCancel() override {}

private:
    BOOL m_bModified = FALSE;
};

// Made with new by a class factory; the last Release deletes it.
class COlePropertyPage : public CDialog {
    DECLARE_DYNAMIC(COlePropertyPage)
public:
    COlePropertyPage(UINT idDlg, UINT idCaption);
    ~COlePropertyPage() override;

    LPPROPERTYPAGE GetInterface() { return &m_xPropertyPage; }
    ULONG InternalAddRef() { return ++m_dwRef; }
    ULONG InternalRelease();

    // The objects being edited as IDispatch (entries NULL for objects without it).
    LPDISPATCH* GetObjectArray(ULONG* pnObjects);
    // The objects as the frame gave them.
    LPUNKNOWN* GetObjects(ULONG* pnObjects);
    LPPROPERTYPAGESITE GetPageSite() { return m_pPageSite; }

    // Marks the page changed (and tells the site) or unchanged.
    void SetModifiedFlag(BOOL bModified = TRUE);
    BOOL IsModified() const { return m_bDirty; }

    // New objects arrived (SetObjects with at least one object).
    virtual void OnObjectsChanged() {}
    virtual void OnSetPageSite() {}
    // Apply: writes the page's data to the objects through DoDataExchange;
    // FALSE keeps the page dirty.
    virtual BOOL OnApply();

    // The module the page belongs to: the frame's calls run in its state.
    AFX_MODULE_STATE* m_pModuleState;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override {}

private:
    struct XPropertyPage : IPropertyPage {
        COlePropertyPage* owner = nullptr;
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return owner->InternalAddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner->InternalRelease(); }
        STDMETHODIMP SetPageSite(IPropertyPageSite* pPageSite) override;
        STDMETHODIMP Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
        STDMETHODIMP Deactivate() override;
        STDMETHODIMP GetPageInfo(PROPPAGEINFO* pPageInfo) override;
        STDMETHODIMP SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
        STDMETHODIMP Show(UINT nCmdShow) override;
        STDMETHODIMP Move(LPCRECT pRect) override;
        STDMETHODIMP IsPageDirty() override;
        STDMETHODIMP Apply() override;
        STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
        STDMETHODIMP TranslateAccelerator(struct tagMSG* pMsg) override;
    } m_xPropertyPage;

    void ReleaseObjects();

    ULONG m_dwRef = 1;
    UINT m_nIDCaption;
    LPPROPERTYPAGESITE m_pPageSite = nullptr;
    std::vector<LPUNKNOWN> m_objects;
    std::vector<LPDISPATCH> m_dispatch;
    BOOL m_bDirty = FALSE;
    BOOL m_bInitializing = FALSE;
};
