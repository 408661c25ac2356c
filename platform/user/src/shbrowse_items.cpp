// Item lists: the blobs that name the folders of the folder chooser.
#include "shbrowse.h"

#include <cstdlib>
#include <cstring>

namespace user::detail {

// The blob: [cb][path NUL] [0]. Allocated with malloc, which is the task
// allocator of the COM layer, so CoTaskMemFree frees it as well as ILFree.
PIDLIST_ABSOLUTE MakeItemList(const std::string& path) {
    // The item counts its own length field and the NUL: "/a" needs 2 + 2 + 1 = 5 bytes. The total
    // must fit the 16-bit field, so the longest path that passes has 65532 characters.
    size_t item = sizeof(USHORT) + path.size() + 1;
    if (item > 0xFFFF) return nullptr;
    // The two bytes beyond the item stay zero from calloc and form the end mark that ILGetSize
    // looks for.
    auto* p = static_cast<BYTE*>(std::calloc(1, item + sizeof(USHORT)));
    if (!p) return nullptr;
    USHORT cb = static_cast<USHORT>(item);
    std::memcpy(p, &cb, sizeof cb);
    std::memcpy(p + sizeof cb, path.c_str(), path.size() + 1);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(p);
}

bool PathOfItemList(PCIDLIST_ABSOLUTE pidl, std::string* path) {
    if (!pidl) return false;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    USHORT cb;
    std::memcpy(&cb, p, sizeof cb);
    // An item of three bytes or fewer has no room for a path character. The tests below also
    // refuse a missing NUL, a NUL inside the text and a relative path; *path is set only on
    // success.
    if (cb <= sizeof(USHORT) + 1) return false;
    const char* text = reinterpret_cast<const char*>(p + sizeof cb);
    size_t length = cb - sizeof(USHORT) - 1;
    if (text[length] != '\0' || std::memchr(text, 0, length) || text[0] != '/') return false;
    path->assign(text, length);
    return true;
}

}  // namespace user::detail

using namespace user::detail;

PIDLIST_ABSOLUTE ILCreateFromPath(LPCSTR pszPath) {
    if (!pszPath || pszPath[0] != '/') return nullptr;
    return MakeItemList(pszPath);
}

UINT ILGetSize(PCIDLIST_ABSOLUTE pidl) {
    if (!pidl) return 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    UINT size = 0;
    for (;;) {
        // For "/a" this reads 5 at offset 0 and 0 at offset 5, so the size is 5 + 2 = 7.
        USHORT cb;
        std::memcpy(&cb, p + size, sizeof cb);
        if (!cb) return size + sizeof(USHORT);
        size += cb;
    }
}

PIDLIST_ABSOLUTE ILClone(PCIDLIST_ABSOLUTE pidl) {
    if (!pidl) return nullptr;
    UINT size = ILGetSize(pidl);
    void* copy = std::malloc(size);
    if (copy) std::memcpy(copy, pidl, size);
    return static_cast<PIDLIST_ABSOLUTE>(copy);
}

void ILFree(PIDLIST_ABSOLUTE pidl) { std::free(pidl); }

BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath) {
    if (!pszPath) return FALSE;
    std::string path;
    // The caller's buffer must hold MAX_PATH bytes; a path of that length is refused because its
    // NUL would not fit.
    if (!PathOfItemList(pidl, &path) || path.size() >= MAX_PATH) {
        pszPath[0] = '\0';
        return FALSE;
    }
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return TRUE;
}
