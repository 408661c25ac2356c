// JPEG decoding into a CDibImage: files and resources, both read from memory.
#include <cstdio>
#include <cstring>
#include <vector>

#include "dib_layout.h"
#include "image/dib_image.h"
#include "image/dib_rows.h"
#include "jpeg_error.h"
#include "win32/resource.h"

namespace {

// Progressive files may hold any number of scans, each a pass over the whole
// picture; a file with more than this is refused rather than decoded for minutes.
constexpr int kMaxScans = 500;

// Everything the library works on during one decode. It lives in the caller's frame, so its
// contents stay defined when an error jumps back into StartDecode or ReadRows.
struct JpegDecode {
    jpeg_decompress_struct info;
    image::detail::JpegErrorRecord error;
    jpeg_progress_mgr progress;
};

// Called by the library as its progress monitor. Scan 500 still passes; scan 501 raises a library
// error, which jumps out through JpegErrorExit.
void CountScans(j_common_ptr context) {
    auto* info = reinterpret_cast<j_decompress_ptr>(context);
    if (info->input_scan_number > kMaxScans) {
        context->err->msg_code = JERR_NOT_COMPILED;
        (*context->err->error_exit)(context);
    }
}

// The library's part up to the first row; only plain data lives in this frame.
bool StartDecode(JpegDecode& d, const void* bytes, size_t size) {
    if (setjmp(d.error.jump)) return false;
    jpeg_create_decompress(&d.info);
    // Set after creation, because jpeg_create_decompress clears most of the structure.
    d.info.progress = &d.progress;
    d.progress.progress_monitor = CountScans;
    jpeg_mem_src(&d.info, static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    // Checked before jpeg_start_decompress, which allocates the large working buffers.
    if (int64_t(d.info.image_width) * d.info.image_height > image::detail::kMaxPixels) return false;
    if (d.info.jpeg_color_space != JCS_GRAYSCALE) {
        // Colour pictures come out as at most 128 colours (two-pass, dithered).
        d.info.out_color_space = JCS_RGB;
        // Quantizing makes each output pixel a single index into info.colormap, which ReadRows
        // relies on for colour pictures.
        d.info.quantize_colors = TRUE;
        d.info.desired_number_of_colors = 128;
    }
    jpeg_start_decompress(&d.info);
    return true;
}

// Reads every row into the table's rows, top first, and finishes.
bool ReadRows(JpegDecode& d, BYTE* const* rows, int rowCount, bool grey) {
    // The jump target set in StartDecode died when that function returned, so a new one is needed
    // here.
    if (setjmp(d.error.jump)) return false;
    if (d.info.output_height != JDIMENSION(rowCount)) return false;
    // The row buffer comes from the library's image pool, so an error jump cannot leak it.
    JSAMPARRAY sample = (*d.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE,
                                                    d.info.output_width * d.info.output_components, 1);
    const JDIMENSION width = d.info.output_width;
    while (d.info.output_scanline < d.info.output_height) {
        BYTE* row = rows[d.info.output_scanline];
        jpeg_read_scanlines(&d.info, sample, 1);
        const JSAMPLE* in = sample[0];
        if (grey) {
            std::memcpy(row, in, width);
        } else {
            JSAMPARRAY map = d.info.colormap;
            for (JDIMENSION x = 0; x < width; ++x) {
                const int u = in[x];
                // The colour map is ordered by component, then index; red is plane 0 and goes
                // last, as 24-bit rows hold blue, green, red.
                row[3 * x] = map[2][u];
                row[3 * x + 1] = map[1][u];
                row[3 * x + 2] = map[0][u];
            }
        }
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// An empty file counts as read; LoadJpegFromMemory then refuses its zero size.
bool ReadWholeFile(LPCSTR fileName, std::vector<BYTE>* out) {
    FILE* f = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(size_t(size));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

}  // namespace

BOOL CDibImage::LoadJpegFromMemory(const void* bytes, size_t size) {
    Free();
    if (!bytes || size == 0) return FALSE;
    JpegDecode d;
    // With the structure zeroed, jpeg_destroy_decompress below also works when creation itself
    // failed.
    std::memset(&d, 0, sizeof d);
    d.info.err = image::detail::InstallErrorRecord(&d.error);
    bool ok = StartDecode(d, bytes, size);
    const bool grey = d.info.out_color_space == JCS_GRAYSCALE;
    if (ok) ok = Create(int(d.info.output_width), int(d.info.output_height), grey ? 8 : 24);
    if (ok) {
        // The vector and the row locks live here and not in ReadRows, where a jump would skip
        // their destructors.
        std::vector<BYTE*> rows;
        if (grey) {
            CDibRowLock8 table(*this);
            for (int i = 0; i < table.GetRowCount(); ++i) rows.push_back(table[i]);
            ok = ReadRows(d, rows.data(), table.GetRowCount(), true);
        } else {
            CDibRowLock24 table(*this);
            for (int i = 0; i < table.GetRowCount(); ++i) rows.push_back(table[i]);
            ok = ReadRows(d, rows.data(), table.GetRowCount(), false);
        }
    }
    jpeg_destroy_decompress(&d.info);
    // A failure partway through the rows leaves a half-filled picture, which is dropped. The row
    // locks have gone out of scope by now.
    if (!ok) Free();
    return ok;
}

BOOL CDibImage::LoadJpeg(LPCSTR fileName) {
    Free();
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(fileName, &bytes)) return FALSE;
    return LoadJpegFromMemory(bytes.data(), bytes.size());
}

// The image stays untouched when the resource is missing; once its bytes are found, the old
// picture is freed even if decoding fails.
BOOL LoadJpegResource(CDibImage* image, HINSTANCE module, UINT id) {
    if (!image) return FALSE;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCE(id & 0xFFFF), RT_RCDATA);
    if (!found) return FALSE;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return FALSE;
    return image->LoadJpegFromMemory(bytes, SizeofResource(module, found));
}
