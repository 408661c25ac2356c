/*
 * Answers a query for a writer's current file: it clears the outputs, fills in the stream type if
 * asked, then returns a copy of the name that the caller must free with CoTaskMemFree. An empty
 * name gives S_FALSE and a null pointer, with the type still filled in.
 */
#include "file_sink_name.h"

#include <cstring>

namespace dshow::filters {

HRESULT CopyFileSinkName(const std::u16string& fileName, const GUID& subtype, LPOLESTR* ppszFileName,
                         AM_MEDIA_TYPE* pmt) {
    *ppszFileName = nullptr;
    if (pmt) {
        std::memset(pmt, 0, sizeof(*pmt));
        pmt->majortype = MEDIATYPE_Stream;
        pmt->subtype = subtype;
    }
    if (fileName.empty()) return S_FALSE;
    const size_t bytes = (fileName.size() + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, fileName.c_str(), bytes);
    *ppszFileName = copy;
    return S_OK;
}

}  // namespace dshow::filters
