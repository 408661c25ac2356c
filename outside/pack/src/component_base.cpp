// The stand-in components' shared base: command parsing, the panel, the host.
#include "pack/component_base.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace pack {

namespace {
// Strips spaces and tabs, so a line break at either end stays. Text that is empty or all blanks
// takes the early return, which keeps npos away from substr, where it would throw.
std::string Trim(std::string s) {
    const char* blanks = " \t";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

// The verb may hold blanks itself ("add file"). On false, rest keeps what it held, so a caller can
// try one verb after another on the same string.
bool TakeVerb(const char* command, const char* verb, std::string* rest) {
    if (!command || !verb) return false;
    while (*command == ' ') ++command;
    const size_t n = strlen(verb);
    if (strncasecmp(command, verb, n) != 0) return false;
    // The first n characters matched, so command[n] is at worst the terminator. For "stopped"
    // against "stop" it is 'p', and the verb is refused.
    const char after = command[n];
    if (after != '\0' && after != ' ') return false;
    if (rest) *rest = Trim(command + n);
    return true;
}

// Keys come out trimmed and in lower case and are compared exactly with pathKeys, which must
// therefore be given in lower case. Pairs keep the order of the text, repeated keys included.
std::vector<CommandPair> ParsePairs(const std::string& text, std::initializer_list<const char*> pathKeys) {
    std::vector<CommandPair> pairs;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        size_t eq = text.find('=', pos);
        // The search for '=' can run past this piece: in "junk;a=1" it finds the one after 'a',
        // beyond the ';', so "junk" is skipped.
        if (eq == std::string::npos || eq > end) {
            pos = end + 1;  // no value: not a pair
            continue;
        }
        CommandPair pair{Lower(Trim(text.substr(pos, eq - pos))), {}};
        bool pathValued = std::any_of(pathKeys.begin(), pathKeys.end(), [&](const char* k) { return pair.key == k; });
        // A path may hold ';' and '=', so a path key takes all that follows and has to come last:
        // "file=/m/x;y.mpg;" gives "/m/x;y.mpg".
        if (pathValued) {
            // Up to the text's closing ';', or its end when it has none.
            end = text.back() == ';' ? text.size() - 1 : text.size();
        }
        pair.value = text.substr(eq + 1, end - eq - 1);
        // Blanks around a path are kept, as they can belong to a file name.
        if (!pathValued) pair.value = Trim(pair.value);
        if (!pair.key.empty()) pairs.push_back(std::move(pair));
        // After a path value this lands at or past the end of the text and ends the loop.
        pos = end + 1;
    }
    return pairs;
}

// Gives the first match. The pointer leads into the vector, so it must not be used once the vector
// changes or goes away.
const std::string* FindPair(const std::vector<CommandPair>& pairs, const char* key) {
    for (const CommandPair& p : pairs)
        if (p.key == key) return &p.value;
    return nullptr;
}

// Walks the section by index instead of asking for the key, so a key that occurs several times
// yields each of its values, in order. The strings are copied; the profile must not be null.
std::vector<std::string> ProfileValues(IPackProfile* profile, const char* section, const char* key) {
    std::vector<std::string> values;
    const char *entryKey = nullptr, *value = nullptr;
    for (int i = 0; profile->GetEntry(section, i, &entryKey, &value) == S_OK; ++i)
        if (entryKey && value && strcasecmp(entryKey, key) == 0) values.emplace_back(value);
    return values;
}

std::vector<std::string> DroppedPaths(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The first call gives the length without the terminator, hence the + 1; resize then cuts
        // the terminator off. The drop handle is left for the caller to finish.
        std::string path(DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
        path.resize(DragQueryFile(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(std::move(path));
    }
    return paths;
}

BOOL CComponentPanel::CreatePanel(DWORD style, const RECT& rect, HWND parent, const DLGITEMLAYOUT* items, UINT count) {
    DLGLAYOUT layout{};
    // The panel is created hidden even if the caller asks for WS_VISIBLE, and is shown below once
    // creation has succeeded.
    layout.style = (style | WS_CHILD | DS_CONTROL) & ~static_cast<DWORD>(WS_VISIBLE);
    layout.x = static_cast<short>(rect.left);
    layout.y = static_cast<short>(rect.top);
    layout.cx = static_cast<short>(rect.right - rect.left);
    layout.cy = static_cast<short>(rect.bottom - rect.top);
    layout.caption = "";
    layout.items = items;
    layout.itemCount = count;
    if (!CreateIndirect(&layout, CWnd::FromHandle(parent))) return FALSE;
    if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}

CPackComponentBase::~CPackComponentBase() = default;

STDMETHODIMP CPackComponentBase::SetHost(IPackHost* host) {
    m_host = host;
    return S_OK;
}

STDMETHODIMP CPackComponentBase::Close() {
    m_host.Release();
    return S_OK;
}

STDMETHODIMP CPackComponentBase::Destroy() {
    // Without a window there is nothing to destroy, and the call still succeeds.
    if (Panel().GetSafeHwnd()) Panel().DestroyWindow();
    return S_OK;
}

STDMETHODIMP CPackComponentBase::Show(BOOL show) {
    if (Panel().GetSafeHwnd()) Panel().ShowWindow(show ? SW_SHOW : SW_HIDE);
    return S_OK;
}

STDMETHODIMP CPackComponentBase::QueryDrop(POINT*, DWORD* effect) {
    if (!effect) return E_POINTER;
    *effect = DROPEFFECT_COPY;
    return S_OK;
}

STDMETHODIMP CPackComponentBase::PreTranslateMessage(MSG*) { return S_FALSE; }

int CPackComponentBase::HostMessageBox(const char* text, UINT type) {
    // With no host the answer is IDOK whatever buttons the type asks for, so a yes/no question
    // gets neither IDYES nor IDNO.
    return m_host ? m_host->MessageBox(text, type, 0) : IDOK;
}

// No host, a failed call and a null value all give an empty string, which a caller can't tell from
// a value that is empty.
std::string CPackComponentBase::HostValue(const char* name) {
    BSTR value = nullptr;
    if (!m_host || FAILED(m_host->GetValue(name, &value)) || !value) return {};
    return com::TakeUtf8(value);
}

}  // namespace pack
