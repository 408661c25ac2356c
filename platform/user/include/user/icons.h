#pragma once
// Icons: images with a transparency mask, made from bitmaps, loaded from a
// program's resources or the system's stock set, and drawn into DCs.
#include "user/wingdi.h"

typedef struct _ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;   // white (1) where transparent
    HBITMAP hbmColor;  // NULL for a monochrome icon: then hbmMask is the AND mask above the XOR mask
} ICONINFO, *PICONINFO;

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

HICON CreateIconIndirect(PICONINFO info);
HICON CopyIcon(HICON icon);
// New bitmaps of the icon's image and mask, which the caller deletes.
BOOL GetIconInfo(HICON icon, PICONINFO info);
// LoadIcon(NULL, IDI_*) gives the stock icons; a module's RT_ICON or
// RT_GROUP_ICON resource holds an .ico, .png or .bmp file (32-bit .bmp pixels
// keep their alpha). DrawIcon, DrawIconEx and DestroyIcon are in winuser.h and wingdi.h.
