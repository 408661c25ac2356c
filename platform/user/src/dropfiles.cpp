// The dropped-files block as WM_DROPFILES receivers read it.
#include "clip_formats.h"

#include <cstring>

using namespace user::detail;

// Parses the block anew on each call. Index 0xFFFFFFFF asks for the count, a null buffer for the
// path's length without its terminator. A copy is cut to cch - 1 bytes: ten bytes into a buffer of
// five copies four and returns 4.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    std::vector<std::string> paths;
    if (!DropFilesPaths(reinterpret_cast<HGLOBAL>(hDrop), &paths)) return 0;
    if (iFile == 0xFFFFFFFF) return static_cast<UINT>(paths.size());
    if (iFile >= paths.size()) return 0;
    const std::string& path = paths[iFile];
    if (!lpszFile) return static_cast<UINT>(path.size());
    if (cch == 0) return 0;
    size_t n = std::min<size_t>(path.size(), cch - 1);
    std::memcpy(lpszFile, path.data(), n);
    lpszFile[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt) {
    HGLOBAL block = reinterpret_cast<HGLOBAL>(hDrop);
    if (!lppt || !block || GlobalSize(block) < sizeof(DROPFILES)) return FALSE;
    const void* p = GlobalLock(block);
    if (!p) return FALSE;
    DROPFILES header;
    std::memcpy(&header, p, sizeof header);
    GlobalUnlock(block);
    *lppt = header.pt;
    // The point is filled in even when this is FALSE: fNC set means it lies outside the client
    // area, in screen coordinates.
    return !header.fNC;
}

void DragFinish(HDROP hDrop) {
    // Frees the block, so the handle must not be queried afterwards.
    if (hDrop) GlobalFree(reinterpret_cast<HGLOBAL>(hDrop));
}

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    LONG ex = GetWindowLong(hWnd, GWL_EXSTYLE);
    SetWindowLong(hWnd, GWL_EXSTYLE, fAccept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES));
}
