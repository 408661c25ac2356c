#pragma once
// The skin component's interfaces that the transition control uses: the skin
// host, which skins the windows attached to its named elements, draws elements,
// hands out the skin's pictures and sets element texts, and the skin object a
// host gives the control.
#include "com/com.h"

class CWnd;

// {5AAB9B50-B962-4E7A-8D2C-90E6C8015065}
DEFINE_GUID(IID_ISkinHost, 0x5AAB9B50, 0xB962, 0x4E7A, 0x8D, 0x2C, 0x90, 0xE6, 0xC8, 0x01, 0x50, 0x65);
// {A579F222-86B6-11D5-9D2A-00C026E228F5}
DEFINE_GUID(IID_ISkinObject, 0xA579F222, 0x86B6, 0x11D5, 0x9D, 0x2A, 0x00, 0xC0, 0x26, 0xE2, 0x28, 0xF5);

// Element names are the skin's own ("TransList", "TRANS1", "TransPropPanel"...).
interface ISkinHost : public IUnknown {
    // Skins a window: the element's look paints it from now on.
    STDMETHOD(AttachElement)(LPCWSTR name, CWnd* window) = 0;
    // Paints the element into the rectangle of a device context.
    STDMETHOD(DrawElement)(LPCWSTR name, HDC dc, RECT* rect) = 0;
    // Opens (TRUE) or closes (FALSE) the scope of an element: names asked inside it
    // are the element's own.
    STDMETHOD(EnterElement)(LPCWSTR name, BOOL enter) = 0;
    // A new bitmap of the skin's picture, which the caller deletes.
    STDMETHOD(GetBitmap)(LPCWSTR name, HBITMAP* bitmap) = 0;
    // Grows whenever the skin changes.
    STDMETHOD(GetSkinVersion)(int* version) = 0;
    STDMETHOD(SelectSection)(LPCWSTR name) = 0;
    STDMETHOD(Reserved9)() = 0;
    // The element's window (or client area) now has this size.
    STDMETHOD(SizeElement)(LPCWSTR name, int cx, int cy) = 0;
    STDMETHOD(Reserved11)() = 0;
    STDMETHOD(Reserved12)() = 0;
    STDMETHOD(Reserved13)() = 0;
    STDMETHOD(Reserved14)() = 0;
    STDMETHOD(SetElementText)(LPCWSTR name, LPCWSTR text) = 0;
    STDMETHOD(GetElementRect)(LPCWSTR name, int* x, int* y, int* width, int* height) = 0;
};

// The skin a host hands to the control; the control only holds it.
interface ISkinObject : public IUnknown {
    // The host of this skin, with one reference for the caller.
    STDMETHOD(GetSkinHost)(ISkinHost** host) = 0;
};
