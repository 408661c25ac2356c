#pragma once
// CBasePropertyPage: a filter's property page over a dialog layout, connected
// to the filter by the property frame through SetObjects.
#include <string>

#include "dshow/streams.h"
#include "user/user.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown {
public:
    CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, LPCDLGLAYOUT layout, const char* title);
    // A page of a module with resources: the layout's "#id" bitmaps and the title,
    // string `titleId`, come from `resources`.
    CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, LPCDLGLAYOUT layout, HINSTANCE resources, UINT titleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // What a page adds.
    virtual HRESULT OnConnect(IUnknown*) { return NOERROR; }
    virtual HRESULT OnDisconnect() { return NOERROR; }
    virtual HRESULT OnActivate() { return NOERROR; }
    virtual HRESULT OnDeactivate() { return NOERROR; }
    virtual HRESULT OnApplyChanges() { return NOERROR; }
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // IPropertyPage
    STDMETHODIMP SetPageSite(LPPROPERTYPAGESITE pPageSite) override;
    STDMETHODIMP Activate(HWND hwndParent, LPCRECT prect, BOOL fModal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(LPPROPPAGEINFO pPageInfo) override;
    STDMETHODIMP SetObjects(ULONG cObjects, LPUNKNOWN* ppUnk) override;
    STDMETHODIMP Show(UINT nCmdShow) override;
    STDMETHODIMP Move(LPCRECT prect) override;
    STDMETHODIMP IsPageDirty() override { return m_bDirty ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(LPMSG) override { return E_NOTIMPL; }

protected:
    HWND m_hwnd = nullptr;  // the page's window while active
    HWND m_Dlg = nullptr;   // the same, as the dialog procedure knows it
    LPPROPERTYPAGESITE m_pPageSite = nullptr;
    BOOL m_bDirty = FALSE;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LPCDLGLAYOUT m_layout;
    HINSTANCE m_resources = nullptr;
    std::string m_loadedTitle;
    const char* m_title;
    BOOL m_bObjectSet = FALSE;
};

// ISpecifyPropertyPages::GetPages of a filter with one page: a list of that page alone.
HRESULT SinglePropertyPage(CAUUID* pPages, REFCLSID page);
