// The editor stand-in: a list of clips with a Remove button. It takes "add file"
// and answers "isfilebusy"; its project group holds one FILE entry per clip.
#include "editor_component.h"

#include <strings.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "pack/component_base.h"

namespace editor {

namespace {

// The editor test finds the list and the button by the numbers 1001 and 1002, so a change here has
// to be made there too.
enum { IDC_TITLE = 1000, IDC_CLIPS = 1001, IDC_REMOVE = 1002, IDC_HINT = 1003 };
// LoadProject and SaveProject share this section and key; changing either one makes clips in saved
// projects unreadable.
constexpr char kSection[] = "Clips";
constexpr char kKey[] = "FILE";

// The list has no LBS_SORT, so its rows keep the order of the clips, which removal by row number
// depends on. BS_OWNERDRAW is what makes the button send WM_DRAWITEM for its skin.
const DLGITEMLAYOUT kPanelItems[] = {
    {IDC_TITLE, "Static", "Edit", WS_VISIBLE | SS_LEFT, 0, 16, 12, 300, 24},
    {IDC_HINT, "Static", "Double-click a file of the list, or drop files here, to add a clip.", WS_VISIBLE | SS_LEFT, 0,
     16, 40, 700, 20},
    {IDC_CLIPS, "ListBox", "", WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 16, 66, 740,
     480},
    {IDC_REMOVE, "Button", "Remove", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 16, 560, 80, 24},
};

class CEditorComponent;

// Only a view: it keeps no clips of its own and passes a removal to its owner, which then refills
// the list.
class CEditorPanel : public pack::CComponentPanel {
public:
    // Only stores the reference, because the owner is still being constructed at this point.
    explicit CEditorPanel(CEditorComponent& owner) : m_owner(owner) {}
    ~CEditorPanel() override { DropSkin(); }

    void ShowClips(const std::vector<std::string>& clips);
    // Takes the cells of a skin object (ISkinCells); FALSE when it has none of ours.
    BOOL UseSkin(IUnknown* skin);

protected:
    // Binds m_list to the list box; until this has run, m_list has no window and the methods that
    // use it do nothing.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_CLIPS, m_list); }
    afx_msg void OnRemove();
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    DECLARE_MESSAGE_MAP()

private:
    // Frees the bitmaps the panel owns. Each handle is nulled, so a repeated call does nothing and
    // drawing falls back to the plain look.
    void DropSkin() {
        for (HBITMAP& b : m_cells)
            if (b) DeleteObject(b), b = nullptr;
    }
    CEditorComponent& m_owner;
    CListBox m_list;
    // The order must match both the names in UseSkin and the index picked in OnDrawItem.
    HBITMAP m_cells[3] = {};  // normal, pressed, disabled
};

// Owns the clip list. Commands, drops, project loads and the Remove button all change m_clips
// first and then refresh the panel, if it has a window.
class CEditorComponent final : public pack::CPackComponentBase {
public:
    CEditorComponent() : m_panel(*this) {}

    // Fails on a null rectangle or when the window already exists. The skin is optional: without a
    // host or a usable skin the button is drawn plainly. Clips added before the window existed are
    // shown at the end.
    STDMETHODIMP Create(DWORD style, RECT* rect, HWND parent) override {
        if (!rect || m_panel.GetSafeHwnd()) return E_FAIL;
        if (!m_panel.CreatePanel(style, *rect, parent, kPanelItems, std::size(kPanelItems))) return E_FAIL;
        IUnknown* skin = nullptr;
        if (m_host && SUCCEEDED(m_host->CreateSkin(&skin)) && skin) {
            m_panel.UseSkin(skin);
            // The panel keeps only the bitmaps it got from the skin, so this reference can go at
            // once.
            skin->Release();
        }
        m_panel.ShowClips(m_clips);
        return S_OK;
    }
    STDMETHODIMP_(int) IsBusy(int) override { return 0; }
    // Replaces the whole list and does not check that the files exist, so a project keeps entries
    // whose files are currently absent.
    STDMETHODIMP LoadProject(IPackProfile* profile) override {
        if (!profile) return E_POINTER;
        m_clips = pack::ProfileValues(profile, kSection, kKey);
        Refresh();
        return S_OK;
    }
    STDMETHODIMP SaveProject(IPackProfile* profile) override {
        if (!profile) return E_POINTER;
        // One entry per clip under the same key, in list order; an empty list writes nothing.
        for (const std::string& clip : m_clips) profile->SetValue(kSection, kKey, clip.c_str());
        return S_OK;
    }
    // Answers 0 for yes and 1 for no or for an unknown command. "isfilebusy" means that the path
    // is in the list, whatever IsBusy says.
    STDMETHODIMP_(int) SendCommand(const char*, const char* command) override {
        std::string path;
        if (pack::TakeVerb(command, "add file", &path)) return AddClip(path) ? 0 : 1;
        if (pack::TakeVerb(command, "isfilebusy", &path)) return IndexOf(path) >= 0 ? 0 : 1;
        return 1;
    }
    STDMETHODIMP DropFiles(HDROP drop) override {
        if (!drop) return E_POINTER;
        // Paths that are missing or are folders are skipped without failing the drop.
        for (const std::string& path : pack::DroppedPaths(drop)) AddClip(path);
        return S_OK;
    }

    void RemoveClip(int index) {
        // With no row selected the list box reports -1, which ends here.
        if (index < 0 || index >= static_cast<int>(m_clips.size())) return;
        m_clips.erase(m_clips.begin() + index);
        Refresh();
    }

protected:
    pack::CComponentPanel& Panel() override { return m_panel; }

private:
    // Ignores case, so "A.MPG" finds "a.mpg"; gives -1 when the path is not in the list.
    int IndexOf(const std::string& path) const {
        for (size_t i = 0; i < m_clips.size(); ++i)
            if (strcasecmp(m_clips[i].c_str(), path.c_str()) == 0) return static_cast<int>(i);
        return -1;
    }
    // TRUE when the file exists (and is a clip now).
    bool AddClip(const std::string& path) {
        const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
        // A path already listed is not added twice but still counts as success.
        if (IndexOf(path) < 0) {
            m_clips.push_back(path);
            Refresh();
        }
        return true;
    }
    void Refresh() {
        if (m_panel.GetSafeHwnd()) m_panel.ShowClips(m_clips);
    }

    // Declared before m_panel, so the panel is destroyed first, while the clips it is filled from
    // still exist.
    std::vector<std::string> m_clips;
    CEditorPanel m_panel;
};

// Both messages reach the panel because it is the button's parent.
BEGIN_MESSAGE_MAP(CEditorPanel, pack::CComponentPanel)
ON_BN_CLICKED(IDC_REMOVE, OnRemove)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

void CEditorPanel::ShowClips(const std::vector<std::string>& clips) {
    // Refills from scratch, so row n is always clip n; the selection is lost with the old rows.
    if (!m_list.GetSafeHwnd()) return;
    m_list.ResetContent();
    for (const std::string& clip : clips) m_list.AddString(clip.c_str());
}

// All or nothing: if one cell is missing, those already fetched are freed too, so a half-skinned
// button cannot appear. The old cells are dropped first because the new handles overwrite them.
BOOL CEditorPanel::UseSkin(IUnknown* skin) {
    com::ComPtr<ISkinCells> cells;
    if (FAILED(skin->QueryInterface(IID_ISkinCells, reinterpret_cast<void**>(&cells)))) return FALSE;
    DropSkin();
    const char* names[] = {EDITOR_SKIN_NORMAL, EDITOR_SKIN_PRESSED, EDITOR_SKIN_DISABLED};
    for (int i = 0; i < 3; ++i)
        if (FAILED(cells->GetCellBitmap(names[i], &m_cells[i]))) {
            DropSkin();
            return FALSE;
        }
    // Repaints a button that may already have been drawn plainly.
    if (CWnd* remove = GetDlgItem(IDC_REMOVE)) remove->Invalidate();
    return TRUE;
}

void CEditorPanel::OnRemove() {
    if (m_list.GetSafeHwnd()) m_owner.RemoveClip(m_list.GetCurSel());
}

void CEditorPanel::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    if (id != IDC_REMOVE || !item) return;
    const RECT& r = item->rcItem;
    // Disabled wins over pressed: a button with both states gets look 2, not 1.
    const int look = (item->itemState & ODS_DISABLED) ? 2 : (item->itemState & ODS_SELECTED) ? 1 : 0;
    if (m_cells[look]) {
        HDC memory = CreateCompatibleDC(item->hDC);
        HGDIOBJ old = SelectObject(memory, m_cells[look]);
        // Copied at the cell's own size without stretching, so the cell has to be at least as
        // large as the button.
        BitBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
        // The cell must be deselected before it can be deleted later by DropSkin.
        SelectObject(memory, old);
        DeleteDC(memory);
        SetTextColor(item->hDC, RGB(255, 255, 255));
    } else {
        // System and stock brushes are shared and are not deleted here.
        FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(item->hDC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(item->hDC, GetSysColor(look == 2 ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    }
    SetBkMode(item->hDC, TRANSPARENT);
    RECT text = r;
    DrawText(item->hDC, "Remove", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

HRESULT CreateEditorComponent(REFIID riid, void** ppv) { return com::HandOut(new CEditorComponent, riid, ppv); }

}  // namespace editor
