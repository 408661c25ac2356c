#pragma once
// The contract between the advanced mode and the components it hosts: the editor
// and burner components (IPackComponent), the host callback they are handed
// (IPackHost), the project-file view they read and write (IPackProfile), and the
// skin component (ISkinLoader) with the skin object it hands out (ISkinCells).
// Slot order is the contract: slots nobody calls keep their place as Unused*.
#include "com/com.h"
#include "user/user.h"

// A component asks the main window to close the program (wParam 0).
#define WM_PACK_CLOSE 1408

DEFINE_GUID(IID_IPackComponent, 0x8AC909FC, 0x759C, 0x467F, 0x83, 0xC4, 0x46, 0x7A, 0x2C, 0xE1, 0xF5, 0xBD);
DEFINE_GUID(IID_IPackHost, 0xA627EF86, 0x096C, 0x4AA6, 0xBA, 0x0B, 0x7E, 0xD6, 0x31, 0x6C, 0x60, 0xF7);
DEFINE_GUID(IID_IPackProfile, 0x6EDE3035, 0x498F, 0x4730, 0xBB, 0xC1, 0x9D, 0x22, 0x25, 0x47, 0x9C, 0xA7);
DEFINE_GUID(IID_ISkinLoader, 0x74D6DDC9, 0x563E, 0x40EC, 0xB6, 0x2B, 0x24, 0x30, 0x80, 0xE9, 0x5A, 0x0E);
DEFINE_GUID(IID_ISkinCells, 0x3F0B6E52, 0x9C1D, 0x4E8A, 0xA4, 0x47, 0x51, 0x2D, 0x86, 0x0C, 0x3B, 0x19);

// The project file's group of one component. Pointers handed out stay valid until
// the store changes; the component copies what it keeps.
interface IPackProfile : public IUnknown {
    STDMETHOD(GetValue)(const char* section, const char* key, const char** value) = 0;
    STDMETHOD(GetEntry)(const char* section, int index, const char** key, const char** value) = 0;
    STDMETHOD(SetValue)(const char* section, const char* key, const char* value) = 0;
    STDMETHOD(SetSectionText)(const char* section, const char* text) = 0;
};

// The host's side, one object per component.
interface IPackHost : public IUnknown {
    STDMETHOD(Reserved)(DWORD unused) = 0;
    // "TempFolder", "OutputFolder", "registry"; the caller frees the BSTR.
    STDMETHOD(GetValue)(const char* name, BSTR* out) = 0;
    // A text command of the component: "add file ...", "addfile ...", "audiotype ...", "delete ...".
    STDMETHOD(Execute)(const char* command) = 0;
    // A message box in the program's name; answers IDOK, IDYES...
    STDMETHOD_(int, MessageBox)(const char* text, UINT type, DWORD unused) = 0;
    STDMETHOD(SetBusy)(BOOL busy) = 0;
    // The editor's skin object (ISkinCells behind IUnknown).
    STDMETHOD(CreateSkin)(IUnknown** out) = 0;
};

interface IPackComponent : public IUnknown {
    STDMETHOD(Unused3)() = 0;
    STDMETHOD(SetHost)(IPackHost* host) = 0;
    STDMETHOD(Close)() = 0;
    // Creates the component's child window at `rect` (the parent's client coordinates).
    STDMETHOD(Create)(DWORD style, RECT* rect, HWND parent) = 0;
    STDMETHOD(Destroy)() = 0;
    STDMETHOD(Unused8)() = 0;
    STDMETHOD_(int, IsBusy)(int unused) = 0;
    STDMETHOD(Show)(BOOL show) = 0;
    STDMETHOD(Unused11)() = 0;
    STDMETHOD(Unused12)() = 0;
    STDMETHOD(LoadProject)(IPackProfile* profile) = 0;
    STDMETHOD(SaveProject)(IPackProfile* profile) = 0;
    STDMETHOD(Unused15)() = 0;
    // A text command; 0 means yes (accepted, true).
    STDMETHOD_(int, SendCommand)(const char* target, const char* command) = 0;
    STDMETHOD(DropFiles)(HDROP drop) = 0;
    // `point` is relative to the page area; the effect is written to *effect.
    STDMETHOD(QueryDrop)(POINT* point, DWORD* effect) = 0;
    STDMETHOD(Unused19)() = 0;
    // S_OK when the component used the message.
    STDMETHOD(PreTranslateMessage)(MSG* msg) = 0;
};

// The skin component's loader ("Kavrion.Skin.1").
interface ISkinLoader : public IUnknown {
    STDMETHOD(Unused3)() = 0;
    STDMETHOD(Unused4)() = 0;
    // Reads the strip `imageId` of `type` and the cell table `cellTable` (also of
    // `type`) from `library`; on success *out is a new skin object (ISkinCells).
    STDMETHOD(LoadSkin)(HINSTANCE library, int imageId, const char* type, const char* cellTable, IUnknown** out) = 0;
};

// A loaded skin: named rectangles of one strip.
interface ISkinCells : public IUnknown {
    STDMETHOD_(int, GetCellCount)() = 0;
    // The cell's name (valid while the skin lives) and rectangle in the strip.
    STDMETHOD(GetCellInfo)(int index, const char** name, RECT* rect) = 0;
    // A new bitmap of the named cell (case-insensitive); the caller deletes it.
    STDMETHOD(GetCellBitmap)(const char* name, HBITMAP* out) = 0;
};
