#pragma once
// CAudioPickerPage: the picker's page, showing the 20 band levels as vertical bars
// refreshed ten times a second.
#include "audiopicker/audiopicker.h"
#include "dshow/base/cprop.h"

class CAudioPickerPage : public CBasePropertyPage {
public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    explicit CAudioPickerPage(LPUNKNOWN pUnk);
    ~CAudioPickerPage() override;

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    IAudioPickerBands* m_bands = nullptr;
    BOOL m_active = FALSE;
};
