#pragma once
// CTransBase: the root of every transition effect. An effect holds its
// settings (line counts, direction, colour, reverse flag, display name,
// preview position), renders one frame between two pictures, mixes one block
// of the audio cross-fade and reads and writes its settings as key=value text.
#include "mfc/afx.h"
#include "win32/dib.h"
#include "transitions/trans_audio.h"
#include "transitions/trans_render.h"

struct IUnknown;
class CKvEditTransCtrl;

class CTransBase : public CObject {
    DECLARE_DYNCREATE(CTransBase)

public:
    CTransBase();
    ~CTransBase() override;

    // Opens the parameter panel for this effect; the panel's window.
    virtual HWND ShowProperties(HWND parent, HWND previous, IUnknown* skin);
    virtual int MixAudio(const WAVEFORMATEX* format, int byteCount, const BYTE* from, const BYTE* to, BYTE* dest,
                         double a, double b, double duration);
    // The base render writes nothing and returns 1.
    virtual int Render(const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest, double progress);
    virtual void SetParameter(const char* text);
    virtual void GetParameter(CString& text);

    // The clipped rectangle copy (rows from the top, right and bottom
    // exclusive; only the left and top of srcRect are read).
    void CopyPixelRect(const BITMAPINFOHEADER* header, BYTE* dest, const BYTE* src, const RECT& dstRect,
                       const RECT& srcRect);

    // The five parameter fields as the renders read them.
    TransSettings Settings() const;

    CKvEditTransCtrl* owner;
    LONG horzlines;
    LONG vertlines;
    LONG direction;
    CString name;
    COLORREF bgcolor;
    LONG invert;
    double percent;

protected:
    // Sets the starting fields of catalogue entry `index`.
    void ApplyCatalogueDefaults(int index);
    // Renders catalogue entry `index` with this effect's fields; an entry
    // without a render draws nothing, as the base render does.
    // Effects that draw in a random order keep it here between frames.
    virtual std::vector<int>* KeptCellOrder() { return nullptr; }
    int RenderEntry(int index, const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest,
                    double progress, LONG mode = 0);
};

// A number of the parameter text, read as atoi reads it; values beyond 32 bits
// saturate.
LONG TransParameterNumber(const char* text);

// The parameter panel lives with the control; it installs its opener here.
// Without one, ShowProperties opens nothing and returns NULL.
typedef HWND (*TransPanelOpener)(CTransBase* effect, HWND parent, HWND previous, IUnknown* skin);
void SetTransPanelOpener(TransPanelOpener opener);
