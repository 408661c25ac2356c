#pragma once
// CDaubexPage: the logo filter's page, editing region 0: its enable check box and
// +/- 4 steppers for each side. Changes are live at once.
#include "dshow/base/cprop.h"
#include "logoregion/logoregion.h"

class CDaubexPage : public CBasePropertyPage {
public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    explicit CDaubexPage(LPUNKNOWN pUnk);
    ~CDaubexPage() override;

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    void Refresh(HWND hwnd);
    void MarkDirty();
    void Step(HWND hwnd, LONG RECT::*side, int by);

    IDaubexRegions* m_regions = nullptr;
};
