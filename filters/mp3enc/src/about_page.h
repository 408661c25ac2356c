#pragma once
// CMp3EncoderAboutPage: the encoder's only property page; it shows who made the filter
// and connects to nothing.
#include "dshow/base/cprop.h"

class CMp3EncoderAboutPage : public CBasePropertyPage {
public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    explicit CMp3EncoderAboutPage(LPUNKNOWN pUnk);

    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL m_inactive = TRUE;
};
