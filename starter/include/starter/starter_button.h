#pragma once
// CStarterButton: the starter's skinned button, whose caption is drawn bold in the
// window's own face at the height of string 110.
#include "ui/skin_button.h"

class CStarterButton : public CSkinButton {
public:
    enum { IDS_CAPTION_HEIGHT = 110 };
    // The caption height: string 110, 20 when it is empty.
    static int CaptionHeight();

protected:
    void PreSubclassWindow() override;
};
