#pragma once
// CDropDialog: the dialog base that takes dropped file lists and the transition
// control's drag data, filters dragged files by extension, drags its own files
// out, and speaks the owner protocol with a dialog that started it ("/owner=").
#include "mfc/afxole.h"
#include "mfc/afxwin.h"

// The suite's private clipboard formats, registered when the library loads.
// "KavrionFiles": a file list laid out as CF_HDROP, offered instead of CF_HDROP
// when a drag asks for the private format. "KavrionControl": the transition
// control's drag data, opaque here.
extern const UINT g_cfKavrionFiles;
extern const UINT g_cfKavrionControl;

// The owner protocol's message: wParam one of the OwnerNotifyCode values.
constexpr UINT WM_OWNER_NOTIFY = 2011;
enum OwnerNotifyCode : WPARAM {
    OWNER_NOTIFY_REGISTER = 1,      // lParam an OwnerChildRecord block, freed by the receiver
    OWNER_NOTIFY_UNREGISTER = 2,    // lParam the child's window handle
    OWNER_NOTIFY_DROP_FILES = 3,    // lParam a file-list block, freed by the receiver
    OWNER_NOTIFY_CONTROL_DATA = 4,  // lParam a "KavrionControl" block, freed by the receiver
    OWNER_NOTIFY_OWNER_GONE = 99,
};

// A child's registration with its owner. Blocks travel as global memory handles,
// which only mean something inside one process.
struct OwnerChildRecord {
    HWND hwnd;
    char exeName[256];  // the child's executable file name, NUL-padded
};
static_assert(sizeof(OwnerChildRecord) == sizeof(HWND) + 256);

class CDropDialog;

// The dialog's drop target: hands every event to the dialog and decides the
// drag-scroll effect from the keys alone.
class CDropTargetForwarder : public COleDropTarget {
public:
    explicit CDropTargetForwarder(CDropDialog* dialog) : m_pDialog(dialog) {}

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    // A drop the drag-over rules refuse now (drops disabled, filtered out) is
    // refused whatever effect the drag showed.
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;
    // Ctrl+Shift link, Ctrl copy, Alt or Shift move, each with scrolling; no key:
    // copy and move without scrolling, so that the drag-over rules decide.
    DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;

private:
    CDropDialog* m_pDialog;
    DWORD m_lastKeyState = 0;
};

// Steers a drag started by DragFilesWithSource: it ends as soon as the drag
// comes back over its own dialog.
class CFileDropSource : public COleDropSource {
public:
    explicit CFileDropSource(CDropDialog* dialog) : m_pDialog(dialog) {}
    SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) override;

private:
    CDropDialog* m_pDialog;
};

class CDropDialog : public CDialog {
public:
    CDropDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    CDropDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDropDialog() override;

    // Drops are refused until enabled; the dialog is a drop target either way.
    void EnableDrop(BOOL enable) { m_bDropEnabled = enable; }
    // Each text is split at blanks and commas into extensions without dots;
    // a drag is taken only when all its files' extensions are included (when an
    // include list is set) and none is excluded.
    void SetExtensionFilters(LPCSTR include, LPCSTR exclude);
    // For an OnDropFiles override: the running drop answers FALSE.
    void RejectDrop() { m_bDropRejected = TRUE; }

    // Drags the paths out as CF_HDROP, or as "KavrionFiles" with privateFormat;
    // the effect of the drop, DROPEFFECT_NONE also when no block could be made.
    DROPEFFECT DragFiles(CStringArray* paths, DROPEFFECT allowed, BOOL privateFormat);
    // The same steered by CFileDropSource, with the wait cursor; *allowedInEffectOut
    // gives the allowed effects and receives the effect. FALSE when the drag came
    // back over this dialog (which ends it) or no block could be made.
    BOOL DragFilesWithSource(CStringArray* paths, DROPEFFECT* allowedInEffectOut, BOOL privateFormat);
    // A file-list block (CF_HDROP layout, 8-bit names) of the paths, sized exactly;
    // NULL when it cannot be allocated. The caller owns it.
    static HGLOBAL BuildDropFiles(CStringArray* paths);

    HWND GetOwnerWindow() const { return m_hOwnerWnd; }
    const CStringArray& GetDragExtensions() const { return m_dragExtensions; }
    BOOL IsDraggingOut() const { return m_bDraggingOut; }
    BOOL IsOverSelf() const { return m_bOverSelf; }

    // The children registered with this process's owner dialogs.
    static int GetRegisteredChildCount();
    static BOOL GetRegisteredChild(int index, OwnerChildRecord* record);

    // Overridable steps of a drag over the dialog. The blocks handed to
    // OnDropFiles and OnDropControlData are lent for the call.
    virtual DROPEFFECT QueryDragScroll(DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT GetDropEffect(CPoint point);
    virtual void OnDropFiles(HGLOBAL hFileList);
    virtual void OnDropControlData(HGLOBAL hControlData);
    virtual DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDropEx(COleDataObject* pDataObject, DROPEFFECT dropEffect, DROPEFFECT dropList, CPoint point);
    virtual BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    virtual void OnDragLeave();
    virtual BOOL GetDropDescription(CString* text, int* value);
    virtual DROPEFFECT OnDragEnterControl(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual BOOL OnDropControl(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnNcDestroy();
    afx_msg LRESULT OnOwnerNotify(WPARAM code, LPARAM value);
    DECLARE_MESSAGE_MAP()

    // Whether the drag-over rules take the drag: drops enabled, not over its own
    // source, accepted by the filters.
    BOOL IsDragTaken() const { return m_bDropEnabled && !m_bOverSelf && m_bDragAccepted; }

    CDropTargetForwarder* m_pDropTarget = nullptr;
    CString m_strExeName;
    DROPEFFECT m_dropEffect = DROPEFFECT_MOVE;
    BOOL m_bDropEnabled = FALSE;
    BOOL m_bDraggingOut = FALSE;
    BOOL m_bOverSelf = FALSE;
    BOOL m_bRightButton = FALSE;
    HWND m_hOwnerWnd = nullptr;
    CStringArray m_includeExtensions;
    CStringArray m_excludeExtensions;
    BOOL m_bDropRejected = FALSE;
    BOOL m_bDragAccepted = FALSE;
    CStringArray m_dragExtensions;

private:
    friend class CFileDropSource;
    friend class CDropTargetForwarder;
    // The file list of the data, as CF_HDROP or else "KavrionFiles"; NULL when neither.
    static HGLOBAL GetFileList(COleDataObject* pDataObject);
    void RegisterChild(HGLOBAL block);
};
