// Splicebox: the editor component's in-process server.
#include <iterator>

#include "com/server_entry.h"
#include "editor/editor.h"
#include "editor_component.h"
#include "pack/pack.h"

const com::ServerClass g_ServerClasses[] = {
    {&CLSID_SpliceboxEditor, "Splicebox editor", EDITOR_PROGID, nullptr, editor::CreateEditorComponent},
};
const int g_cServerClasses = static_cast<int>(std::size(g_ServerClasses));

// Its objects own windows of this module: it stays loaded.
STDAPI DllCanUnloadNow() { return S_FALSE; }
