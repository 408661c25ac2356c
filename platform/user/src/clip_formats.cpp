// Clipboard format numbers and names, and their MIME form on the desktop.
#include "clip_formats.h"

#include <QMimeData>
#include <QUrl>

#include <cstring>

using namespace user::detail;

namespace {
// Translates between clipboard blocks and MIME data, and keeps the table that gives registered
// format names their numbers. MimeTypeOf picks the MIME key for a format, and both directions rely
// on it: BlockFromMime looks the key up and builds a global block, while AddBlockToMime stores a
// block's bytes under it. FormatsOfMime goes the other way, from the MIME types present to format
// numbers, and registers names it has not met before. File lists pass through DropFilesBlock and
// DropFilesPaths, which write and read the DROPFILES layout. The name table is shared by the whole
// process and guarded by g_lock, and a new block belongs to the caller.
constexpr UINT kFirstRegistered = 0xC000;
// The registered name follows this prefix and a closing quote ends the type. MimeTypeOf and
// FormatsOfMime must agree on that shape for names to survive the trip.
constexpr const char* kRegisteredPrefix = "application/x-qt-windows-mime;value=\"";

// Guards the name table. It is not recursive, so code that holds it must not call NameOf or
// RegisterClipboardFormat.
std::mutex g_lock;
std::vector<std::string>& Names() {  // index + kFirstRegistered is the format
    static auto* names = new std::vector<std::string>;
    return *names;
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, so bytes above 127 go through unsigned char first.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Returns a copy made under the lock, since a registration on another thread may move the strings.
// Numbers outside the table give an empty name.
std::string NameOf(UINT format) {
    std::lock_guard<std::mutex> g(g_lock);
    if (format < kFirstRegistered || format - kFirstRegistered >= Names().size()) return {};
    return Names()[format - kFirstRegistered];
}

HGLOBAL BlockOf(const void* bytes, size_t size) {
    // Empty content still gets a one-byte block, so that it yields a real handle and not a
    // failure.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!block) return nullptr;
    if (void* p = GlobalLock(block)) {
        if (size) std::memcpy(p, bytes, size);
        GlobalUnlock(block);
        return block;
    }
    GlobalFree(block);
    return nullptr;
}

std::string BytesOf(HGLOBAL block) {
    SIZE_T size = GlobalSize(block);
    const void* p = size ? GlobalLock(block) : nullptr;
    if (!p) return {};
    std::string bytes(static_cast<const char*>(p), size);
    GlobalUnlock(block);
    return bytes;
}
}  // namespace

UINT RegisterClipboardFormat(LPCSTR lpszFormat) {
    if (!lpszFormat || !*lpszFormat) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> g(g_lock);
    std::string key = Lower(lpszFormat);
    auto& names = Names();
    // Names match without regard to case, and the first spelling registered is the one kept and
    // later returned.
    for (size_t i = 0; i < names.size(); ++i)
        if (Lower(names[i]) == key) return kFirstRegistered + static_cast<UINT>(i);
    // The last number handed out is 0xC000 + 0x3FFE = 0xFFFE, so a format still fits in 16 bits.
    if (names.size() >= 0x3FFF) return 0;
    names.push_back(lpszFormat);
    return kFirstRegistered + static_cast<UINT>(names.size() - 1);
}

int GetClipboardFormatName(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
    std::string name = NameOf(format);
    if (name.empty() || !lpszFormatName || cchMaxCount <= 0) return 0;
    // One place is kept for the terminator: "HTML Format" with room for 5 is cut to "HTML" and
    // returns 4.
    size_t n = std::min<size_t>(name.size(), static_cast<size_t>(cchMaxCount - 1));
    std::memcpy(lpszFormatName, name.data(), n);
    lpszFormatName[n] = '\0';
    return static_cast<int>(n);
}

namespace user::detail {

MimeMap SnapshotMime(const QMimeData* data) {
    MimeMap out;
    if (!data) return out;
    for (const QString& type : data->formats()) {
        QByteArray bytes = data->data(type);
        out[type.toStdString()] = std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return out;
}

QMimeData* MakeMimeData(const MimeMap& mime) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : mime)
        data->setData(QString::fromStdString(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return data;
}

std::string MimeTypeOf(UINT format) {
    // The three text formats share one MIME type; the conversion between widths happens in
    // BlockFromMime and AddBlockToMime.
    switch (format) {
        case CF_TEXT:
        case CF_OEMTEXT:
        case CF_UNICODETEXT:
            return "text/plain";
        case CF_HDROP:
            return "text/uri-list";
    }
    std::string name = NameOf(format);
    if (!name.empty()) return kRegisteredPrefix + name + "\"";
    return "application/x-lumetra-clipboard-format-" + std::to_string(format);
}

HGLOBAL BlockFromMime(const MimeMap& mime, UINT format) {
    auto it = mime.find(MimeTypeOf(format));
    if (it == mime.end()) return nullptr;
    const std::string& bytes = it->second;
    switch (format) {
        case CF_TEXT:
        case CF_OEMTEXT: {
            std::string text(bytes.c_str());  // up to the first NUL
            return BlockOf(text.c_str(), text.size() + 1);
        }
        case CF_UNICODETEXT: {
            QString text = QString::fromUtf8(bytes.c_str());
            std::u16string wide(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
            // The size counts bytes and includes the terminator: "hi" takes 3 units, or 6 bytes.
            return BlockOf(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        }
        case CF_HDROP: {
            std::vector<std::string> paths;
            for (const QByteArray& line : QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).split('\n')) {
                // Lines of a URI list end in CR LF. The split is at LF, so trimming removes the CR
                // left behind; lines starting with '#' are comments.
                QByteArray entry = line.trimmed();
                if (entry.isEmpty() || entry.startsWith('#')) continue;
                QUrl url = QUrl::fromEncoded(entry);
                if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths.push_back(url.toLocalFile().toStdString());
            }
            // A list of web addresses alone has no file to drop, and NULL makes FormatsOfMime
            // leave CF_HDROP out.
            if (paths.empty()) return nullptr;
            return DropFilesBlock(paths, POINT{0, 0});
        }
    }
    return BlockOf(bytes.data(), bytes.size());
}

std::vector<UINT> FormatsOfMime(const MimeMap& mime) {
    std::vector<UINT> out;
    if (mime.count("text/plain")) {
        out.push_back(CF_UNICODETEXT);
        out.push_back(CF_TEXT);
    }
    if (mime.count("text/uri-list")) {
        // The list is converted on trial, because the MIME type alone does not tell whether it
        // names a local file. The block is freed again at once.
        HGLOBAL files = BlockFromMime(mime, CF_HDROP);
        if (files) out.push_back(CF_HDROP);
        GlobalFree(files);
    }
    const size_t prefix = std::strlen(kRegisteredPrefix);
    for (const auto& entry : mime) {
        const std::string& type = entry.first;
        // The length test asks for at least one character between the prefix and the closing
        // quote, so an empty name is not registered.
        if (type.compare(0, prefix, kRegisteredPrefix) == 0 && type.size() > prefix + 1 && type.back() == '"')
            out.push_back(RegisterClipboardFormat(type.substr(prefix, type.size() - prefix - 1).c_str()));
    }
    return out;
}

void AddBlockToMime(MimeMap* mime, UINT format, HGLOBAL block) {
    if (!block) return;
    std::string bytes = BytesOf(block);
    switch (format) {
        case CF_TEXT:
        case CF_OEMTEXT:
            (*mime)["text/plain"] = std::string(bytes.c_str());
            return;
        case CF_UNICODETEXT: {
            // Halving the byte count drops an odd last byte.
            std::u16string wide(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
            // Cuts the text at its first NUL, so neither the terminator nor anything after it
            // reaches the MIME data. The clipboard adds its blocks in format order, so this text
            // replaces what CF_TEXT stored under the same key.
            wide = wide.c_str();
            (*mime)["text/plain"] = QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())).toStdString();
            return;
        }
        case CF_HDROP: {
            std::vector<std::string> paths;
            // A malformed list leaves the MIME data as it was.
            if (!DropFilesPaths(block, &paths)) return;
            std::string list;
            for (const std::string& p : paths) {
                list += QUrl::fromLocalFile(QString::fromStdString(p)).toEncoded().toStdString();
                list += "\r\n";
            }
            (*mime)["text/uri-list"] = list;
            return;
        }
    }
    (*mime)[MimeTypeOf(format)] = bytes;
}

HGLOBAL DropFilesBlock(const std::vector<std::string>& paths, POINT pt) {
    std::string names;
    for (const std::string& p : paths) {
        names += p;
        names.push_back('\0');
    }
    // A second NUL ends the list: "a" and "b" become a, NUL, b, NUL, NUL, five bytes in all.
    names.push_back('\0');
    DROPFILES header{};
    // The names start right after the header. fWide stays zero from the initialiser, which marks
    // them as 8-bit.
    header.pFiles = sizeof(DROPFILES);
    header.pt = pt;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof header + names.size());
    if (!block) return nullptr;
    auto* p = static_cast<char*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, &header, sizeof header);
    std::memcpy(p + sizeof header, names.data(), names.size());
    GlobalUnlock(block);
    return block;
}

bool DropFilesPaths(HGLOBAL block, std::vector<std::string>* paths) {
    paths->clear();
    SIZE_T size = block ? GlobalSize(block) : 0;
    if (size < sizeof(DROPFILES)) return false;
    const auto* p = static_cast<const char*>(GlobalLock(block));
    if (!p) return false;
    DROPFILES header;
    std::memcpy(&header, p, sizeof header);
    // The offset comes from the block itself, so it must point past the header and inside the
    // block before anything is read through it.
    bool ok = header.pFiles >= sizeof(DROPFILES) && header.pFiles < size;
    if (ok && header.fWide) {
        // UTF-16 names, each ended by a 0 unit; a list ended by an empty name.
        size_t units = (size - header.pFiles) / 2;
        std::u16string text(units, u'\0');
        std::memcpy(text.data(), p + header.pFiles, units * 2);
        // A list whose final empty name is missing but whose names are all
        // ended is taken as it stands; a name running off the block is not.
        size_t at = 0;
        while (at < units) {
            size_t end = text.find(u'\0', at);
            if (end == std::u16string::npos) {
                ok = false;
                break;
            }
            if (end == at) break;
            paths->push_back(QString::fromUtf16(text.data() + at, static_cast<qsizetype>(end - at)).toStdString());
            at = end + 1;
        }
    } else if (ok) {
        size_t at = header.pFiles;
        while (at < size) {
            // The search is limited to the bytes left in the block, so a name without a terminator
            // is caught and not read past the end.
            const void* nul = std::memchr(p + at, 0, size - at);
            if (!nul) {
                ok = false;
                break;
            }
            size_t end = static_cast<size_t>(static_cast<const char*>(nul) - p);
            if (end == at) break;
            paths->emplace_back(p + at, end - at);
            at = end + 1;
        }
    }
    GlobalUnlock(block);
    // The result is all or nothing: names read before the bad one are dropped too.
    if (!ok) paths->clear();
    return ok;
}

HGLOBAL CopyBlock(HGLOBAL block) {
    SIZE_T size = block ? GlobalSize(block) : 0;
    const void* p = size ? GlobalLock(block) : nullptr;
    if (!p) return nullptr;
    HGLOBAL copy = BlockOf(p, size);
    GlobalUnlock(block);
    return copy;
}

}  // namespace user::detail
