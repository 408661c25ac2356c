// What a writer keeps for IFileSinkFilter2.
#include "file_sink_target.h"

#include <cstring>

namespace dshow::filters {

// All checks come before the assignment, so a refused call keeps the earlier name.
HRESULT FileSinkTarget::SetFileName(LPCOLESTR pszFileName, bool stopped) {
    CheckPointer(pszFileName, E_POINTER);
    if (!stopped) return VFW_E_NOT_STOPPED;
    if (!*pszFileName) return E_INVALIDARG;
    fileName = pszFileName;
    return S_OK;
}

HRESULT FileSinkTarget::GetCurFile(const GUID& subtype, LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) const {
    CheckPointer(ppszFileName, E_POINTER);
    *ppszFileName = nullptr;
    if (pmt) {
        std::memset(pmt, 0, sizeof(*pmt));
        pmt->majortype = MEDIATYPE_Stream;
        pmt->subtype = subtype;
    }
    // With no name set the pointer stays null, but the type above has already been filled in.
    if (fileName.empty()) return S_FALSE;
    // The extra character is the terminator: a name of 5 UTF-16 units takes (5 + 1) * 2 = 12
    // bytes.
    const size_t bytes = (fileName.size() + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, fileName.c_str(), bytes);
    *ppszFileName = copy;
    return S_OK;
}

HRESULT FileSinkTarget::SetMode(DWORD dwFlags) {
    // One bit besides AM_FILE_OVERWRITE refuses the whole value and leaves the mode unchanged; 0
    // is accepted and clears the flag.
    if (dwFlags & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) return E_INVALIDARG;
    mode = dwFlags;
    return S_OK;
}

HRESULT FileSinkTarget::GetMode(DWORD* pdwFlags) const {
    CheckPointer(pdwFlags, E_POINTER);
    *pdwFlags = mode;
    return S_OK;
}

}  // namespace dshow::filters
