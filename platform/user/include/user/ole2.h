#pragma once
// OLE drag and drop over the window layer: drop targets registered for windows,
// DoDragDrop, and the data objects that carry the dragged data. Drags from and
// to other programs go through the desktop's drag and drop (text/uri-list for
// CF_HDROP, the clipboard's MIME types for the other formats).
#include "com/com.h"
#include "user/clipboard.h"
#include "user/winuser.h"

extern "C" {
// Initialises COM for the thread (apartment) and the window layer's OLE parts.
// S_OK the first time on a thread, S_FALSE after.
HRESULT OleInitialize(LPVOID pvReserved);
void OleUninitialize(void);

// The target is held (AddRef) until RevokeDragDrop or the window's destruction.
HRESULT RegisterDragDrop(HWND hwnd, LPDROPTARGET pDropTarget);
HRESULT RevokeDragDrop(HWND hwnd);

// Runs a drag of the data until the source drops or cancels: DRAGDROP_S_DROP
// with the target's effect, or DRAGDROP_S_CANCEL with DROPEFFECT_NONE.
HRESULT DoDragDrop(LPDATAOBJECT pDataObj, LPDROPSOURCE pDropSource, DWORD dwOKEffects, LPDWORD pdwEffect);

// An enumerator over a copy of the formats.
HRESULT SHCreateStdEnumFmtEtc(UINT cfmt, const FORMATETC* afmt, IEnumFORMATETC** ppenumFormatEtc);
}
