#pragma once
// The wizard's own controls: the step strip, the press-play balloon, and its variants
// of the skinned button and text label, whose fonts come from the wizard's strings.
#include "mfc/afxwin.h"
#include "ui/balloon_tip.h"
#include "ui/skin_button.h"
#include "ui/text_static.h"

// An owner-drawn button showing one of up to seven states, cut from a strip whose
// state cells lie one under the other.
class CStripButton : public CButton {
public:
    static constexpr int kMaxStates = 7;

    CStripButton() = default;
    ~CStripButton() override;

    // Loads the strip through the resource chain; a strip that does not load leaves the
    // button unloaded (it draws nothing).
    void LoadStrip(UINT bitmapId, int cellWidth, int cellHeight, int states);
    void SetState(int state);
    int GetState() const { return m_state; }
    int GetStateCount() const { return m_states; }
    BOOL IsLoaded() const { return m_loaded; }
    // The state drawn: 0 while disabled or out of range.
    int DrawnState() const;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    void PreSubclassWindow() override;

private:
    CBitmap m_cells[8];
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_states = 0;
    int m_state = 0;
    BOOL m_loaded = FALSE;
};

// The balloon that asks for the tape to be played (layout 154, 240 by 120, string 148).
class CWizardBalloonTip : public CBalloonTip {
public:
    static constexpr int kWizardWidth = 240;
    static constexpr int kWizardHeight = 120;

    explicit CWizardBalloonTip(CWnd* parent);

protected:
    // Without its shape the balloon still draws its ellipse; the failure is logged once.
    BOOL PaintWhenUnshaped() override;

private:
    BOOL m_failureLogged = FALSE;
};

// The skinned button whose caption font, unless one was set, is the wizard's face at the
// height of string 165 and weight 500.
class CWizardSkinButton : public CSkinButton {
protected:
    void PreSubclassWindow() override;
};

// The text label in the wizard's face, smoothed, drawn with the format given.
class CWizardTextStatic : public CTextStatic {
public:
    CWizardTextStatic();
    using CTextStatic::SetText;
    // Stores the text and its drawing and repaints.
    void SetText(LPCSTR text, int height, COLORREF color, UINT format, int weight);

protected:
    CString TextFaceName() const override;
};
