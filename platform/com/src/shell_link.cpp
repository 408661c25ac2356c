// The shell link object: a symbolic link or a desktop entry of Type=Link read as
// a shortcut to the file it names.
#include "com/shell_link.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "com/combase.h"
#include "unknown_impl.h"
#include "win32/error.h"
#include "win32/text.h"

namespace com::detail {
namespace {

// Answers shell shortcut calls from what the file system holds. Load takes a path, follows a
// symbolic link through SymlinkTarget or reads a small .desktop file through DesktopLinkTarget,
// and stores the result in m_target, from which GetPath and Resolve then answer. SetPath can fill
// the same member without a file. The other properties are plain values kept in memory, with
// strings copied out by CopyOut and in by Store. When the library loads, ProvideClass is
// registered for CLSID_ShellLink, and a factory request for that class leads to CreateShellLink.
constexpr off_t kMaxDesktopEntryBytes = 64 * 1024;

// The value of one hex digit in either case, or -1 for another character, which PathOfFileUrl
// takes as a malformed escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a file: URL ("file:///p", "file://localhost/p", "file:/p");
// empty for other schemes, other hosts and malformed escapes.
std::string PathOfFileUrl(const std::string& url) {
    std::string rest;
    if (url.rfind("file://", 0) == 0) {
        rest = url.substr(7);
        // "localhost" has nine characters, so the cut keeps the slash: "localhost/p" becomes "/p".
        if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
        if (rest.empty() || rest[0] != '/') return {};
    } else if (url.rfind("file:/", 0) == 0) {
        rest = url.substr(5);
    } else {
        return {};
    }
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // An escape needs two characters after the percent sign; a URL ending in "%4" is refused
        // as a whole.
        if (i + 2 >= rest.size()) return {};
        const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
        // "%00" is refused too, since a zero byte would end the path early for C string functions.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
        // "%20" gives 2 * 16 + 0 = 32, a space.
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return path;
}

std::string Trim(const std::string& s) {
    // '\r' is in the set because getline leaves it at the end of lines from CRLF files.
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The target of a desktop entry of Type=Link with a file: URL; empty otherwise.
std::string DesktopLinkTarget(const std::string& file) {
    std::ifstream in(file);
    if (!in) return {};
    std::string line, type, url;
    bool inEntry = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Keys count only inside this group; a later group with another name switches reading
            // off again.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        // Type and URL may come in either order, so both are collected and judged after the loop;
        // a repeated key replaces the earlier value.
        if (key == "Type") type = Trim(line.substr(eq + 1));
        if (key == "URL") url = Trim(line.substr(eq + 1));
    }
    return type == "Link" ? PathOfFileUrl(url) : std::string();
}

// The file a symbolic link leads to, through every link of a chain; the link's own
// text (made absolute) when the chain ends nowhere.
std::string SymlinkTarget(const std::string& link) {
    // With a null buffer realpath allocates the result, which must be given back with free.
    if (char* resolved = realpath(link.c_str(), nullptr)) {
        std::string target(resolved);
        free(resolved);
        return target;
    }
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string below is built from the returned length.
    const ssize_t n = readlink(link.c_str(), buffer, sizeof(buffer) - 1);
    if (n <= 0) return {};
    std::string target(buffer, static_cast<size_t>(n));
    if (target[0] != '/') {
        // A relative link text counts from the directory of the link: "/a/b/l" holding "../c"
        // gives "/a/b/../c".
        const size_t slash = link.rfind('/');
        target = (slash == std::string::npos ? std::string(".") : link.substr(0, slash)) + "/" + target;
    }
    return target;
}

// Copies the text with its terminator or not at all: "abc" needs a cch of 4, and with 3 the buffer
// gets an empty string and the caller an error rather than a cut path.
HRESULT CopyOut(const std::string& text, LPSTR out, int cch) {
    if (!out || cch <= 0) return E_INVALIDARG;
    if (text.size() + 1 > static_cast<size_t>(cch)) {
        out[0] = '\0';
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return S_OK;
}

// The AddRef and Release overrides send the calls of both interface bases to the single count in
// RefCounted, so a reference taken through one interface may be dropped through the other.
class ShellLink : public RefCounted<IShellLinkA>, public IPersistFile {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // IUnknown gets the IShellLinkA pointer whichever interface is asked, since COM compares
        // IUnknown pointers to tell whether two references mean the same object.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellLinkA)) {
            *ppv = static_cast<IShellLinkA*>(this);
        } else if (IsEqualIID(riid, IID_IPersistFile) || IsEqualIID(riid, IID_IPersist)) {
            *ppv = static_cast<IPersistFile*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return RefCounted<IShellLinkA>::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return RefCounted<IShellLinkA>::Release(); }

    // IPersistFile
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_ShellLink;
        return S_OK;
    }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPCOLESTR fileName, DWORD) override {
        if (!fileName || !*fileName) return E_INVALIDARG;
        const std::string file = win32::WideToUtf8(fileName);
        struct stat st;
        // lstat looks at the link itself; stat would follow it, and S_ISLNK below could not match.
        if (lstat(file.c_str(), &st) != 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        std::string target;
        if (S_ISLNK(st.st_mode)) {
            target = SymlinkTarget(file);
        } else if (S_ISREG(st.st_mode) && st.st_size <= kMaxDesktopEntryBytes && file.size() > 8 &&
                   file.compare(file.size() - 8, 8, ".desktop") == 0) {
            // The size() > 8 test above keeps size() - 8 from wrapping and asks for a name before
            // the eight characters of ".desktop".
            target = DesktopLinkTarget(file);
        }
        if (target.empty()) return E_FAIL;
        // Set only now, so a failed Load leaves the former file and target in place.
        m_file = file;
        m_target = target;
        return S_OK;
    }
    // Links are made by the desktop, not by the suite.
    STDMETHODIMP Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP SaveCompleted(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP GetCurFile(LPOLESTR* fileName) override {
        if (!fileName) return E_POINTER;
        *fileName = nullptr;
        // No file has been loaded; a path given to SetPath does not count.
        if (m_file.empty()) return S_FALSE;
        const std::u16string wide = win32::Utf8ToWide(m_file);
        auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(char16_t)));
        if (!out) return E_OUTOFMEMORY;
        std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        *fileName = out;
        return S_OK;
    }

    // IShellLinkA
    STDMETHODIMP GetPath(LPSTR file, int cch, WIN32_FIND_DATAA* findData, DWORD) override {
        if (findData) std::memset(findData, 0, sizeof(*findData));
        // S_FALSE with an empty string tells a link without a target from a failed copy.
        if (m_target.empty()) {
            if (file && cch > 0) file[0] = '\0';
            return S_FALSE;
        }
        return CopyOut(m_target, file, cch);
    }
    STDMETHODIMP GetIDList(_ITEMIDLIST** list) override {
        if (list) *list = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetIDList(const _ITEMIDLIST*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDescription(LPSTR name, int cch) override { return CopyOut(m_description, name, cch); }
    STDMETHODIMP SetDescription(LPCSTR name) override { return Store(name, m_description); }
    STDMETHODIMP GetWorkingDirectory(LPSTR dir, int cch) override { return CopyOut(m_workingDirectory, dir, cch); }
    STDMETHODIMP SetWorkingDirectory(LPCSTR dir) override { return Store(dir, m_workingDirectory); }
    STDMETHODIMP GetArguments(LPSTR args, int cch) override { return CopyOut(m_arguments, args, cch); }
    STDMETHODIMP SetArguments(LPCSTR args) override { return Store(args, m_arguments); }
    STDMETHODIMP GetHotkey(WORD* hotkey) override {
        if (!hotkey) return E_POINTER;
        *hotkey = m_hotkey;
        return S_OK;
    }
    STDMETHODIMP SetHotkey(WORD hotkey) override {
        m_hotkey = hotkey;
        return S_OK;
    }
    STDMETHODIMP GetShowCmd(int* showCmd) override {
        if (!showCmd) return E_POINTER;
        *showCmd = m_showCmd;
        return S_OK;
    }
    STDMETHODIMP SetShowCmd(int showCmd) override {
        m_showCmd = showCmd;
        return S_OK;
    }
    STDMETHODIMP GetIconLocation(LPSTR path, int cch, int* icon) override {
        if (icon) *icon = m_icon;
        return CopyOut(m_iconPath, path, cch);
    }
    STDMETHODIMP SetIconLocation(LPCSTR path, int icon) override {
        m_icon = icon;
        return Store(path, m_iconPath);
    }
    STDMETHODIMP SetRelativePath(LPCSTR, DWORD) override { return S_OK; }
    // Checks only that a target is known; the file system is not consulted.
    STDMETHODIMP Resolve(HWND, DWORD) override { return m_target.empty() ? E_FAIL : S_OK; }
    STDMETHODIMP SetPath(LPCSTR file) override { return Store(file, m_target); }

private:
    // Null is refused, as a std::string cannot be assigned from it; an empty string clears the
    // member.
    static HRESULT Store(LPCSTR text, std::string& member) {
        if (!text) return E_INVALIDARG;
        member = text;
        return S_OK;
    }

    std::string m_file, m_target, m_description, m_workingDirectory, m_arguments, m_iconPath;
    WORD m_hotkey = 0;
    int m_showCmd = 1;  // SW_SHOWNORMAL
    int m_icon = 0;
};

HRESULT CreateShellLink(IUnknown* outer, REFIID riid, void** ppv) {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* link = new ShellLink();
    const HRESULT hr = link->QueryInterface(riid, ppv);
    // Drops the creator's reference. After a successful QueryInterface the caller's reference
    // keeps the object; after a failed one this frees it.
    link->Release();
    return hr;
}

HRESULT ProvideClass(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!IsEqualCLSID(rclsid, CLSID_ShellLink)) return CLASS_E_CLASSNOTAVAILABLE;
    return com::GetCreatorClassFactory(&CreateShellLink, riid, ppv);
}

// Runs when the library is loaded.
const bool kRegistered = [] {
    com::RegisterBuiltinClass(CLSID_ShellLink, &ProvideClass);
    return true;
}();

}  // namespace
}  // namespace com::detail
