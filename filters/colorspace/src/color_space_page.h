/*
 * Keeps a private copy of the settings between connecting and applying: OnConnect loads it,
 * OnActivate shows it, and OnApplyChanges refreshes it from the radios and sends it to the
 * connected object.
 */
#pragma once
// CColorSpacePage: the converter's "Setting" page, editing the five settings of
// IColorSpaceSettings with one radio group each.
#include "dshow/base/cprop.h"
#include "colorspace/colorspace.h"

class CColorSpacePage : public CBasePropertyPage {
public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    explicit CColorSpacePage(LPUNKNOWN pUnk);
    ~CColorSpacePage() override;

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    // Both references are owned from OnConnect until OnDisconnect, and null otherwise.
    IColorSpaceSettings* m_settings = nullptr;
    IColorSpaceSnapshot* m_snapshot = nullptr;
    // Gates the dirty mark in OnReceiveMessage.
    BOOL m_active = FALSE;
    int m_inFormatType = 0;
    int m_outFormatType = 0;
    int m_aspect = 0;
    int m_inSubtype = 0;
    int m_outSubtype = 0;
};
