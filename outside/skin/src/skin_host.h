#pragma once
#include "com/com.h"

namespace skin {

// A new skin host, answered as riid.
HRESULT CreateSkinHost(REFIID riid, void** ppv);

}  // namespace skin
