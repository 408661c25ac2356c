// The clipboard: blocks kept by format in the process and published to the
// desktop's clipboard when closed; another program's content is read from the
// desktop's clipboard and converted per format on request.
#include "clip_formats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace user::detail;

namespace {
struct Clipboard {
    std::recursive_mutex m;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> blocks;  // the clipboard's own, freed when replaced or emptied
    bool changed = false;
    bool foreign = false;  // the content is another program's
    const QMimeData* published = nullptr;
};

Clipboard& Clip() {
    static auto* c = new Clipboard;
    return *c;
}

bool DesktopClipboard() { return QGuiApplication::instance() && IsGuiThread(); }

void FreeBlocks(Clipboard& c) {
    for (auto& [format, block] : c.blocks) GlobalFree(block);
    c.blocks.clear();
}

// Whether the desktop holds what this process put there last.
bool Ours(Clipboard& c) {
    if (!DesktopClipboard()) return !c.foreign;
    return c.published && QGuiApplication::clipboard()->mimeData() == c.published;
}

MimeMap OwnMime(Clipboard& c) {
    MimeMap mime;
    for (auto& [format, block] : c.blocks) AddBlockToMime(&mime, format, block);
    return mime;
}

MimeMap CurrentMime(Clipboard& c) {
    if (c.foreign && DesktopClipboard()) return SnapshotMime(QGuiApplication::clipboard()->mimeData());
    return OwnMime(c);
}

bool IsOpenHere(Clipboard& c) {
    if (c.openThread != CurrentThreadId()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return false;
    }
    return true;
}
}  // namespace

BOOL OpenClipboard(HWND hWndNewOwner) {
    EnsureApp();
    Clipboard& c = Clip();
    std::lock_guard<std::recursive_mutex> g(c.m);
    if (c.openThread && c.openThread != CurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.openThread = CurrentThreadId();
    c.openWindow = hWndNewOwner;
    if (DesktopClipboard() && !Ours(c)) {
        // Another program has put something there since: what is kept here is stale.
        FreeBlocks(c);
        c.foreign = true;
        c.published = nullptr;
        c.owner = nullptr;
    }
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& c = Clip();
    std::lock_guard<std::recursive_mutex> g(c.m);
    if (!IsOpenHere(c)) return FALSE;
    c.openThread = 0;
    c.openWindow = nullptr;
    if (c.changed) {
        c.changed = false;
        if (DesktopClipboard()) {
            QMimeData* data = MakeMimeData(OwnMime(c));
            QGuiApplication::clipboard()->setMimeData(data);
            c.published = data;
        }
    }
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& c = Clip();
    std::lock_guard<std::recursive_mutex> g(c.m);
    if (!IsOpenHere(c)) return FALSE;
    FreeBlocks(c);
    c.foreign = false;
    c.owner = c.openWindow;
    c.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE hMem) {
    Clipboard& c = Clip();
    std::lock_guard<std::recursive_mutex> g(c.m);
    if (!IsOpenHere(c) || !format) return nullptr;
    if (!hMem || !GlobalSize(hMem)) {
        // Rendering on request is not offered.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (c.foreign) {
        FreeBlocks(c);
        c.foreign = false;
    }
    auto it = c.blocks.find(format);
    if (it != c.blocks.end() && it->second != hMem) GlobalFree(it->second);
    c.blocks[format] = hMem;
    c.changed = true;
    return hMem;
}

HANDLE GetClipboardData(UINT format) {
    Clipboard& c = Clip();
    std::lock_guard<std::recursive_mutex> g(c.m);
    if (!IsOpenHere(c)) return nullptr;
    auto it = c.blocks.find(format);
    if (it != c.blocks.end()) return it->second;
    // Converted from what there is (another program's data, or text in the other
    // width); the clipboard keeps the block.
    HGLOBAL block = BlockFromMime(CurrentMime(c), format);
    if (block) c.blocks[format] = block;
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Clipboard& c = Clip();
    std::lock_guard<std::recursive_mutex> g(c.m);
    if (c.blocks.count(format)) return TRUE;
    std::vector<UINT> formats = FormatsOfMime(CurrentMime(c));
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

HWND GetClipboardOwner() {
    Clipboard& c = Clip();
    std::lock_guard<std::recursive_mutex> g(c.m);
    return c.foreign ? nullptr : c.owner;
}

int CountClipboardFormats() {
    Clipboard& c = Clip();
    std::lock_guard<std::recursive_mutex> g(c.m);
    return static_cast<int>(FormatsOfMime(CurrentMime(c)).size());
}
