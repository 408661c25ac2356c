// Freeing a storage medium handed over by IDataObject::GetData.
#include "com/com.h"
#include "win32/global.h"

// Frees a medium's content and empties the record. If pUnkForRelease is set, releasing that object
// is the whole job; otherwise tymed picks the matching release call, and kinds without a case are
// left alone.
extern "C" void ReleaseStgMedium(LPSTGMEDIUM pmedium) {
    if (!pmedium) return;
    if (pmedium->pUnkForRelease) {
        // The giver keeps the medium alive through this object.
        pmedium->pUnkForRelease->Release();
    } else {
        switch (pmedium->tymed) {
            case TYMED_HGLOBAL:
                if (pmedium->hGlobal) GlobalFree(pmedium->hGlobal);
                break;
            case TYMED_ISTREAM:
                if (pmedium->pstm) pmedium->pstm->Release();
                break;
            case TYMED_ISTORAGE:
                if (pmedium->pstg) reinterpret_cast<IUnknown*>(pmedium->pstg)->Release();
                break;
            case TYMED_FILE:
                CoTaskMemFree(pmedium->lpszFileName);
                break;
            default:
                break;
        }
    }
    // With these cleared a second call finds nothing to free; hGlobal shares its storage with the
    // other handles and pointers of the union.
    pmedium->tymed = TYMED_NULL;
    pmedium->hGlobal = nullptr;
    pmedium->pUnkForRelease = nullptr;
}
