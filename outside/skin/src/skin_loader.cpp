// The skin loader and the skin objects it hands out.
#include "skin_loader.h"

#include <strings.h>

#include <sstream>

#include "pack/pack.h"

namespace skin {

namespace {

// Resource memory belongs to the module, so the caller frees nothing but must copy or use the
// bytes while the module stays loaded. A resource that is not found gives a null pointer, size 0
// and false.
bool ResourceBytes(HINSTANCE module, LPCSTR name, LPCSTR type, const void** data, DWORD* size) {
    HRSRC res = FindResource(module, name, type);
    HGLOBAL block = res ? LoadResource(module, res) : nullptr;
    *data = block ? LockResource(block) : nullptr;
    *size = res ? SizeofResource(module, res) : 0;
    return *data != nullptr;
}

// Owns the strip bitmap and deletes it on destruction. The cell list is not changed after
// construction, so the name pointers given out by GetCellInfo hold as long as this object lives.
class SkinCells final : public com::Object<ISkinCells, IID_ISkinCells> {
public:
    SkinCells(HBITMAP strip, std::vector<SkinCell> cells) : m_strip(strip), m_cells(std::move(cells)) {}
    ~SkinCells() override { DeleteObject(m_strip); }

    STDMETHODIMP_(int) GetCellCount() override { return static_cast<int>(m_cells.size()); }
    STDMETHODIMP GetCellInfo(int index, const char** name, RECT* rect) override {
        // With four cells the valid indices are 0 to 3. A refused index leaves both outputs as
        // they were.
        if (index < 0 || index >= GetCellCount()) return E_INVALIDARG;
        if (name) *name = m_cells[index].name.c_str();
        if (rect) *rect = m_cells[index].rect;
        return S_OK;
    }
    // Copies the cell out of the strip into a new bitmap, which the caller must delete. Names
    // match without regard to case, and when a name occurs twice the first entry wins.
    STDMETHODIMP GetCellBitmap(const char* name, HBITMAP* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        for (const SkinCell& cell : m_cells) {
            // A null name matches no cell and ends in E_INVALIDARG.
            if (!name || strcasecmp(cell.name.c_str(), name) != 0) continue;
            const RECT& r = cell.rect;
            HDC screen = GetDC(nullptr);
            HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
            HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
            HGDIOBJ oldFrom = SelectObject(from, m_strip), oldTo = SelectObject(to, bitmap);
            BitBlt(to, 0, 0, r.right - r.left, r.bottom - r.top, from, r.left, r.top, SRCCOPY);
            // A bitmap can be selected into only one memory DC at a time, so the strip must be put
            // back for the next call and the new bitmap freed for its owner.
            SelectObject(from, oldFrom);
            SelectObject(to, oldTo);
            DeleteDC(from);
            DeleteDC(to);
            ReleaseDC(nullptr, screen);
            *out = bitmap;
            return bitmap ? S_OK : E_OUTOFMEMORY;
        }
        return E_INVALIDARG;
    }

private:
    HBITMAP m_strip;
    std::vector<SkinCell> m_cells;
};

class SkinLoader final : public com::Object<ISkinLoader, IID_ISkinLoader> {
public:
    STDMETHODIMP Unused3() override { return E_NOTIMPL; }
    STDMETHODIMP Unused4() override { return E_NOTIMPL; }
    STDMETHODIMP LoadSkin(HINSTANCE library, int imageId, const char* type, const char* cellTable,
                          IUnknown** out) override {
        if (!out) return E_POINTER;
        if (!library || !type || !cellTable) return E_FAIL;
        const void* image = nullptr;
        const void* table = nullptr;
        DWORD imageSize = 0, tableSize = 0;
        // Both parts share one resource type: the image goes by number, the table by name.
        if (!ResourceBytes(library, MAKEINTRESOURCE(imageId), type, &image, &imageSize) ||
            !ResourceBytes(library, cellTable, type, &table, &tableSize))
            return E_FAIL;
        std::vector<SkinCell> cells;
        // Resource text need not end in a zero, so its length is passed along. Parsing before
        // decoding means a bad table leaves no bitmap to delete.
        if (!ParseSkinCellTable(std::string(static_cast<const char*>(table), tableSize), &cells)) return E_FAIL;
        HBITMAP strip = UserLoadBitmapFromMemory(image, imageSize);
        BITMAP info{};
        if (!strip || !GetObject(strip, sizeof info, &info)) {
            if (strip) DeleteObject(strip);
            return E_FAIL;
        }
        for (const SkinCell& cell : cells) {
            // Checking the far edges is enough, because the parser refuses negative origins and
            // empty sizes. On a strip 400 wide, left 320 with width 80 ends at 400 and passes;
            // left 321 does not.
            if (cell.rect.right > info.bmWidth || cell.rect.bottom > info.bmHeight) {
                DeleteObject(strip);
                return E_FAIL;
            }
        }
        *out = new SkinCells(strip, std::move(cells));
        // From here the skin object owns the strip. Past the null check on out, the failing paths
        // return without writing to it.
        return S_OK;
    }
};

}  // namespace

// Clears the list first, but after a false return it may still hold the cells of the lines before
// the bad one.
bool ParseSkinCellTable(const std::string& text, std::vector<SkinCell>* cells) {
    cells->clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        SkinCell cell;
        long left, top, width, height;
        // Comment-only lines end up here too, since the comment has already been cut off.
        if (!(fields >> cell.name)) continue;  // a blank line
        std::string rest;
        // Reading one more word catches surplus fields: "A 0 0 80 24 9" is refused just as "A 0 0
        // 80" is.
        if (!(fields >> left >> top >> width >> height) || (fields >> rest)) return false;
        // The upper limits keep left + width and top + height at 131070 or less, so the sums below
        // cannot overflow.
        if (left < 0 || top < 0 || width <= 0 || height <= 0 || left > 65535 || top > 65535 || width > 65535 ||
            height > 65535)
            return false;
        // The table gives sizes but RECT holds edges: left 240 with width 80 becomes right 320,
        // the first column outside the cell.
        cell.rect = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
                         static_cast<LONG>(top + height)};
        cells->push_back(std::move(cell));
    }
    return !cells->empty();
}

HRESULT CreateSkinLoader(REFIID riid, void** ppv) { return com::HandOut(new SkinLoader, riid, ppv); }

}  // namespace skin
