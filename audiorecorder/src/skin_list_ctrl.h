#pragma once
// The recorder's skinned controls: the recorded-file list with a header painted from a
// bitmap strip (hot column under the mouse, a sort arrow), and its bitmap button whose
// caption font is always Arial.
#include "mfc/afxcmn.h"
#include "mfc/afxwin.h"
#include "ui/skin_button.h"

class CSkinHeaderCtrl : public CHeaderCtrl {
public:
    CSkinHeaderCtrl() = default;
    ~CSkinHeaderCtrl() override;

    void SetBitmap(UINT id);
    // The previous sort column.
    int SetSortColumn(int column, BOOL ascending);
    void SetBackgroundColour(COLORREF colour) { backgroundColour = colour; }
    int HotColumn() const { return tracking ? hotColumn : -1; }
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    // Sizes the header to its list's client width.
    void FitToParent();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    friend class CSkinListCtrl;
    BOOL sortAscending = TRUE;
    int margin = 6;
    int sortColumn = -1;
    CWnd* parent = nullptr;
    struct {
        CBitmap bitmap;
        int width = 0;
        int height = 0;
        BOOL loaded = FALSE;
    } strip;
    COLORREF backgroundColour = ::GetSysColor(COLOR_BTNFACE);
    BYTE tracking = 0;
    int hotColumn = -1;
    int lastHotColumn = -1;
};

class CSkinListCtrl : public CListCtrl {
public:
    CSkinListCtrl() = default;
    ~CSkinListCtrl() override;
    CSkinHeaderCtrl& Header() { return header; }

protected:
    void PreSubclassWindow() override;

private:
    CSkinHeaderCtrl header;
    CImageList images;
};

// An icon of the recorder's resources (the language library's first).
HICON LoadRecorderIcon(UINT id);

class CRecorderSkinButton : public CSkinButton {
protected:
    void PreSubclassWindow() override;
};
