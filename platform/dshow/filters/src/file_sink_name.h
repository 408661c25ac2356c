#pragma once
// What IFileSinkFilter::GetCurFile answers for a writer: a task-allocated copy
// of its file name and, when asked, the stream type it writes.
#include <string>

#include "dshow/dshow.h"

namespace dshow::filters {

HRESULT CopyFileSinkName(const std::u16string& fileName, const GUID& subtype, LPOLESTR* ppszFileName,
                         AM_MEDIA_TYPE* pmt);

}  // namespace dshow::filters
