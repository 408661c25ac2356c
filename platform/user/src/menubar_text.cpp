// The text forms of RT_MENU and RT_ACCELERATOR resources.
#include "internal.h"

#include "win32/resource.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace {

// The words of one line: bare words and quoted texts (quotes removed, \" and \\ undone).
bool SplitLine(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted) {
    // The two lists grow in step, so quoted[k] always describes words[k]. That is how callers tell
    // the text "SEPARATOR" from the bare keyword.
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            std::string w;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    // \t and \n become control characters; any other escaped character stands for
                    // itself, which covers \" and \\.
                    w += e == 't' ? '\t' : e == 'n' ? '\n' : e;
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    w += c;
                }
            }
            // A quote left open at the end of the line makes the whole line invalid.
            if (!closed) return false;
            words->push_back(w);
            quoted->push_back(true);
        } else {
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            words->push_back(line.substr(start, i - start));
            quoted->push_back(false);
        }
    }
    return true;
}

// The entire word must be a number. Base 0 accepts C notation, so "0x10" is 16 and "010" is 8.
// Range checks are left to the callers.
bool Number(const std::string& s, long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (!end || *end) return false;
    *out = v;
    return true;
}

// Reads the option words from index from onward. An unknown word sets *ok to false, and it is
// never set back to true, so the caller's earlier failures are kept.
UINT ItemFlags(const std::vector<std::string>& words, size_t from, bool* ok, bool* isDefault) {
    UINT flags = 0;
    for (size_t k = from; k < words.size(); ++k) {
        const std::string& w = words[k];
        // Option words are case-sensitive and are accepted in any order.
        if (w == "GRAYED") flags |= MF_GRAYED;
        else if (w == "INACTIVE") flags |= MF_DISABLED;
        else if (w == "CHECKED") flags |= MF_CHECKED;
        else if (w == "MENUBREAK") flags |= MF_MENUBREAK;
        else if (w == "DEFAULT") *isDefault = true;
        else *ok = false;
    }
    return flags;
}

std::string ResourceText(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    HRSRC res = FindResource(instance, name, type);
    if (!res) return std::string();
    HGLOBAL g = LoadResource(instance, res);
    const char* data = g ? static_cast<const char*>(LockResource(g)) : nullptr;
    if (!data) return std::string();
    // Copied by the resource's size, so the data needs no terminating zero.
    return std::string(data, SizeofResource(instance, res));
}

struct VkName {
    const char* name;
    WORD key;
};
// Names accepted for keys in accelerator lines; the lookup ignores case, unlike the option words.
const VkName kVirtualKeys[] = {
    {"VK_BACK", VK_BACK},   {"VK_TAB", VK_TAB},       {"VK_RETURN", VK_RETURN}, {"VK_ESCAPE", VK_ESCAPE},
    {"VK_SPACE", VK_SPACE}, {"VK_PRIOR", VK_PRIOR},   {"VK_NEXT", VK_NEXT},     {"VK_END", VK_END},
    {"VK_HOME", VK_HOME},   {"VK_LEFT", VK_LEFT},     {"VK_UP", VK_UP},         {"VK_RIGHT", VK_RIGHT},
    {"VK_DOWN", VK_DOWN},   {"VK_INSERT", VK_INSERT}, {"VK_DELETE", VK_DELETE}, {"VK_HELP", VK_HELP},
    {"VK_F1", VK_F1},       {"VK_F2", VK_F2},         {"VK_F3", VK_F3},         {"VK_F4", VK_F4},
    {"VK_F5", VK_F5},       {"VK_F6", VK_F6},         {"VK_F7", VK_F7},         {"VK_F8", VK_F8},
    {"VK_F9", VK_F9},       {"VK_F10", VK_F10},       {"VK_F11", VK_F11},       {"VK_F12", VK_F12},
};

}  // namespace

// Builds the menu line by line, with a stack of open menus whose top receives new items. POPUP
// "&File" attaches a submenu and pushes it, the following MENUITEM lines land in it, and END pops
// back to the parent. Any bad line discards the whole menu.
HMENU LoadMenuFromText(const char* text) {
    if (!text) return nullptr;
    HMENU root = CreateMenu();
    std::vector<HMENU> open{root};
    std::istringstream in(text);
    std::string line;
    bool ok = true;
    while (ok && std::getline(in, line)) {
        // getline splits at \n only, so the \r of a CRLF ending is removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines starting with # are skipped.
        if (first == std::string::npos || line[first] == '#') continue;
        std::vector<std::string> words;
        std::vector<bool> quoted;
        if (!SplitLine(line, &words, &quoted) || words.empty()) {
            ok = false;
            break;
        }
        const std::string& kind = words[0];
        bool isDefault = false;
        if (kind == "POPUP" && words.size() >= 2 && quoted[1]) {
            HMENU sub = CreatePopupMenu();
            UINT flags = ItemFlags(words, 2, &ok, &isDefault);
            // Attached even if ItemFlags has just failed: the submenu is then reachable from root,
            // and the cleanup at the end destroys it too.
            AppendMenu(open.back(), MF_POPUP | MF_STRING | flags, reinterpret_cast<UINT_PTR>(sub), words[1].c_str());
            open.push_back(sub);
        } else if (kind == "MENUITEM" && words.size() == 2 && words[1] == "SEPARATOR") {
            AppendMenu(open.back(), MF_SEPARATOR, 0, nullptr);
        } else if (kind == "MENUITEM" && words.size() >= 3 && quoted[2]) {
            long id = 0;
            // Command ids must fit in 16 bits, since WM_COMMAND carries them in the low word.
            if (!Number(words[1], &id) || id < 0 || id > 0xFFFF) {
                ok = false;
                break;
            }
            UINT flags = ItemFlags(words, 3, &ok, &isDefault);
            AppendMenu(open.back(), MF_STRING | flags, static_cast<UINT_PTR>(id), words[2].c_str());
            // The default belongs to the menu that holds the item, not to the root.
            if (isDefault) SetMenuDefaultItem(open.back(), static_cast<UINT>(id), FALSE);
        } else if (kind == "END" && words.size() == 1 && open.size() > 1) {
            open.pop_back();
        } else {
            ok = false;
        }
    }
    // More than one open menu at the end means that an END is missing.
    if (!ok || open.size() != 1) {
        DestroyMenu(root);  // takes its popups with it
        return nullptr;
    }
    return root;
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    std::string text = ResourceText(instance, name, RT_MENU);
    HMENU menu = text.empty() ? nullptr : LoadMenuFromText(text.c_str());
    // An absent resource and an empty one both report the name as not found; text that fails to
    // parse reports invalid data.
    if (!menu) SetLastError(text.empty() ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_INVALID_DATA);
    return menu;
}

// Each line gives a key, a command id and optional flags. Entries are gathered in a local list and
// the table is created only after the last line parses, so an early return has nothing to destroy.
HACCEL LoadAcceleratorsFromText(const char* text) {
    if (!text) return nullptr;
    std::vector<ACCEL> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::vector<std::string> words;
        std::vector<bool> quoted;
        if (!SplitLine(line, &words, &quoted) || words.size() < 2) return nullptr;
        ACCEL a{};
        long v = 0;
        if (quoted[0]) {
            // A quoted key is exactly one character; longer texts are refused.
            if (words[0].size() != 1) return nullptr;
            a.key = static_cast<unsigned char>(words[0][0]);
        } else if (Number(words[0], &v) && v >= 0 && v <= 0xFFFF) {
            // A bare number is a character code unless VIRTKEY follows, which makes it a virtual
            // key.
            a.key = static_cast<WORD>(v);
        } else {
            bool found = false;
            for (const VkName& k : kVirtualKeys)
                if (strcasecmp(k.name, words[0].c_str()) == 0) a.key = k.key, found = true;
            if (!found) return nullptr;
            // A VK_ name can only mean a virtual key, so the flag is set without the word VIRTKEY.
            a.fVirt |= FVIRTKEY;
        }
        if (!Number(words[1], &v) || v < 0 || v > 0xFFFF) return nullptr;
        a.cmd = static_cast<WORD>(v);
        for (size_t k = 2; k < words.size(); ++k) {
            const std::string& w = words[k];
            if (w == "VIRTKEY") a.fVirt |= FVIRTKEY;
            else if (w == "SHIFT") a.fVirt |= FSHIFT;
            else if (w == "CONTROL") a.fVirt |= FCONTROL;
            else if (w == "ALT") a.fVirt |= FALT;
            else if (w == "NOINVERT") a.fVirt |= FNOINVERT;
            else if (w == "ASCII") continue;
            else return nullptr;
        }
        // A quoted letter with VIRTKEY names the key, which is the upper-case letter.
        if ((a.fVirt & FVIRTKEY) && quoted[0]) a.key = static_cast<WORD>(std::toupper(a.key));
        entries.push_back(a);
    }
    // Text with only blanks and comments gives no table, so LoadAccelerators reports it as invalid
    // data.
    if (entries.empty()) return nullptr;
    return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
    std::string text = ResourceText(instance, name, RT_ACCELERATOR);
    HACCEL accel = text.empty() ? nullptr : LoadAcceleratorsFromText(text.c_str());
    // The same split as in LoadMenu: no text means that the name was not found, and unusable text
    // is invalid data.
    if (!accel) SetLastError(text.empty() ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_INVALID_DATA);
    return accel;
}
