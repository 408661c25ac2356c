/*
 * Declares the factory that the module's class table uses to create editors.
 */
#pragma once
#include "com/com.h"

namespace editor {

HRESULT CreateEditorComponent(REFIID riid, void** ppv);

}  // namespace editor
