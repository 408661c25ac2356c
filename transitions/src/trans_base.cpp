// CTransBase: the root of every transition effect.
#include "transitions/trans_base.h"

#include <cmath>

#include "copy_rect.h"
#include "scaled_draw.h"
#include "numeric.h"
#include "transitions/trans_catalogue.h"
#include "transitions/trans_effects.h"
#include "win32/dib.h"

// Holds the settings that all effects share and leads an effect object to the raw render of its
// catalogue entry. A derived constructor loads its starting values with ApplyCatalogueDefaults;
// later its Render calls RenderEntry, which gathers the current members through Settings and hands
// them to TransRenderFrame. Property panels are reached through one opener function shared by all
// effects.
IMPLEMENT_DYNCREATE(CTransBase, CObject)

namespace {

TransPanelOpener g_panelOpener = nullptr;

}  // namespace

void SetTransPanelOpener(TransPanelOpener opener) { g_panelOpener = opener; }

CTransBase::CTransBase()
    : owner(nullptr), horzlines(0), vertlines(0), direction(0), bgcolor(0), invert(0), percent(70.0) {}

CTransBase::~CTransBase() = default;

HWND CTransBase::ShowProperties(HWND parent, HWND previous, IUnknown* skin) {
    return g_panelOpener ? g_panelOpener(this, parent, previous, skin) : nullptr;
}

int CTransBase::MixAudio(const WAVEFORMATEX* format, int byteCount, const BYTE* from, const BYTE* to, BYTE* dest,
                         double a, double b, double duration) {
    return TransMixAudio(format, byteCount, from, to, dest, a, b, duration);
}

// Reports success without touching dest; RenderEntry falls back on it for entries that have no
// built render.
int CTransBase::Render(const BITMAPINFOHEADER*, const BYTE*, const BYTE*, BYTE*, double) { return 1; }

void CTransBase::CopyPixelRect(const BITMAPINFOHEADER* header, BYTE* dest, const BYTE* src, const RECT& dstRect,
                               const RECT& srcRect) {
    if (!header) return;
    // Only the top-left corner of srcRect is used: the size comes from dstRect, so nothing is
    // scaled.
    TransCopyPixelRect(header->biWidth, header->biHeight, dest, src, dstRect, srcRect.left, srcRect.top);
}

TransSettings CTransBase::Settings() const {
    TransSettings s;
    s.horzlines = horzlines;
    s.vertlines = vertlines;
    s.direction = direction;
    s.bgcolor = bgcolor;
    s.invert = invert;
    return s;
}

void CTransBase::ApplyCatalogueDefaults(int index) {
    // The index is not checked here; it must lie in [0, kTransEffectCount).
    const TransCatalogueEntry& e = g_transCatalogue[index];
    direction = e.direction;
    percent = e.percent;
    horzlines = e.horzlines;
    vertlines = e.vertlines;
    bgcolor = e.bgcolor;
    invert = e.invert;
}

int CTransBase::RenderEntry(int index, const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest,
                            double progress, LONG mode) {
    // The qualified name switches off virtual dispatch. A plain Render call would reach the
    // derived override, which calls RenderEntry again without end.
    if (!TransRenderBuilt(index)) return CTransBase::Render(header, from, to, dest, progress);
    if (!header) return 0;
    TransSettings s = Settings();
    s.mode = mode;
    s.cellOrder = KeptCellOrder();
    return TransRenderFrame(index, header->biWidth, header->biHeight, from, to, dest, s, progress);
}

int C_T_SpinIII::DrawScaled(const BITMAPINFOHEADER* header, BYTE* dst, const BYTE* src, int x0, int y0, int, int,
                            double scale) {
    if (!header || !dst || !src || header->biWidth <= 0 || header->biHeight <= 0 ||
        header->biWidth > kTransMaxDimension || header->biHeight > kTransMaxDimension)
        return 0;
    transitions::Frame f;
    f.w = header->biWidth;
    f.h = header->biHeight;
    f.from = src;
    f.to = src;
    f.dest = dst;
    // At least one pixel each way, so the ratios below never divide by zero: a picture 320 wide
    // gives a box of 160 at scale 0.5 and of 1 at scale 0.
    int w = std::max(transitions::RoundSat(f.w * scale), 1), h = std::max(transitions::RoundSat(f.h * scale), 1);
    transitions::DrawScaled(f, src, x0, y0, w, h, transitions::FloatRatio(f.w, w), transitions::FloatRatio(f.h, h));
    return 1;
}
