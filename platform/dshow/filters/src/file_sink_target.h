#pragma once
// What a writer keeps for IFileSinkFilter2: the file it writes and the mode
// (AM_FILE_OVERWRITE), with the answers the interface gives. The writer holds
// its own lock around each call.
#include <string>

#include "dshow/streams.h"

namespace dshow::filters {

struct FileSinkTarget {
    std::u16string fileName;
    DWORD mode = 0;

    // A name is taken only while the writer is stopped.
    HRESULT SetFileName(LPCOLESTR pszFileName, bool stopped);
    // A task-allocated copy of the name and, when asked, the stream type written.
    HRESULT GetCurFile(const GUID& subtype, LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) const;
    HRESULT SetMode(DWORD dwFlags);
    HRESULT GetMode(DWORD* pdwFlags) const;
};

}  // namespace dshow::filters
