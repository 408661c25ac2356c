// The text form of dialog layouts kept in RT_DIALOG resources.
#include "internal.h"

#include <cstdlib>
#include <cstring>
#include <list>

namespace user::detail {

namespace {
// Parses line-based dialog text into one heap block that holds the layout, its items and the
// strings they point to. ParseDialogLayout walks the text once through a Tokens cursor: a keyword
// picks the record type, then the fields are read in fixed order and must fill exactly one line.
// One DIALOG record has to come before any CONTROL record. Any failure drops the whole block, so
// callers get a complete layout or null.
struct Owned {
    DLGLAYOUT layout{};
    // A list never moves its elements, so pointers returned by keep stay valid as more strings are
    // added. In a vector, growth would move short strings along with their inline characters.
    std::list<std::string> strings;
    std::vector<DLGITEMLAYOUT> items;
    const char* keep(std::string s) {
        strings.push_back(std::move(s));
        return strings.back().c_str();
    }
};

class Tokens {
public:
    Tokens(const char* p, const char* end) : p_(p), end_(end) {}
    bool text(std::string* out) {
        skip();
        if (p_ >= end_ || *p_ != '"') return false;
        ++p_;
        out->clear();
        while (p_ < end_ && *p_ != '"') {
            if (*p_ == '\n') return false;
            if (*p_ == '\\' && p_ + 1 < end_) {
                ++p_;
                if (*p_ == '\n') return false;
                // "\n" is a line break in a text; any other escaped character stands for itself.
                out->push_back(*p_ == 'n' ? '\n' : *p_);
                ++p_;
                continue;
            }
            out->push_back(*p_++);
        }
        if (p_ >= end_) return false;
        ++p_;
        return true;
    }
    // Takes the whole alphanumeric run before converting, so "12ab" fails instead of leaving "ab"
    // for the next field. Base 0 reads 0x10 as 16 and 010 as 8.
    bool number(long long* out) {
        skip();
        std::string n;
        while (p_ < end_ && (isalnum(static_cast<unsigned char>(*p_)) || *p_ == '-')) n.push_back(*p_++);
        if (n.empty()) return false;
        char* e = nullptr;
        long long v = strtoll(n.c_str(), &e, 0);
        if (!e || *e) return false;
        *out = v;
        return true;
    }
    bool word(std::string* out) {
        skip();
        out->clear();
        while (p_ < end_ && isalpha(static_cast<unsigned char>(*p_))) out->push_back(*p_++);
        return !out->empty();
    }
    // Leaves the line break unread for done() to skip. A # after the last field is not a line end,
    // so comments need their own line.
    bool atLineEnd() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r')) ++p_;
        return p_ >= end_ || *p_ == '\n';
    }
    bool done() {
        skipBlankLines();
        return p_ >= end_;
    }
    void skipBlankLines() {
        for (;;) {
            while (p_ < end_ && isspace(static_cast<unsigned char>(*p_))) ++p_;
            if (p_ < end_ && *p_ == '#') {
                while (p_ < end_ && *p_ != '\n') ++p_;
                continue;
            }
            return;
        }
    }

private:
    // Stops at a line break, so a record with too few fields fails instead of borrowing from the
    // next line.
    void skip() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r')) ++p_;
    }
    const char* p_;
    const char* end_;
};

// Rejects out-of-range values instead of wrapping them: 40000 fails rather than becoming -25536.
bool Short(long long v, short* out) {
    if (v < -32768 || v > 32767) return false;
    *out = static_cast<short>(v);
    return true;
}
}  // namespace

// Returns a layout owned for the life of the process, or NULL when the text is malformed.
LPCDLGLAYOUT ParseDialogLayout(const char* text, size_t size) {
    auto owned = std::make_unique<Owned>();
    // The text ends at the first zero byte, or at size if there is none.
    const char* end = static_cast<const char*>(memchr(text, 0, size));
    Tokens t(text, end ? end : text + size);
    std::string w;
    bool haveDialog = false;
    while (!t.done()) {
        if (!t.word(&w)) return nullptr;
        // A second DIALOG fails this test and the CONTROL one, so it ends in the rejecting branch.
        if (w == "DIALOG" && !haveDialog) {
            long long x, y, cx, cy, style, ex, pt;
            std::string caption, cls, face;
            if (!t.number(&x) || !t.number(&y) || !t.number(&cx) || !t.number(&cy) || !t.number(&style) ||
                !t.number(&ex) || !t.text(&caption) || !t.text(&cls) || !t.text(&face) || !t.number(&pt) ||
                !t.atLineEnd())
                return nullptr;
            DLGLAYOUT& l = owned->layout;
            if (!Short(x, &l.x) || !Short(y, &l.y) || !Short(cx, &l.cx) || !Short(cy, &l.cy) || pt < 0 || pt > 200)
                return nullptr;
            // Keeps the low 32 bits, so 0x80000000 and -1 are both accepted, the latter as
            // 0xFFFFFFFF.
            l.style = static_cast<DWORD>(style);
            l.exStyle = static_cast<DWORD>(ex);
            l.caption = owned->keep(caption);
            l.className = cls.empty() ? nullptr : owned->keep(cls);
            l.fontFace = face.empty() ? nullptr : owned->keep(face);
            l.fontSize = static_cast<WORD>(pt);
            haveDialog = true;
        } else if (w == "CONTROL" && haveDialog) {
            long long id, style, ex, x, y, cx, cy;
            std::string cls, txt;
            if (!t.number(&id) || !t.text(&cls) || !t.text(&txt) || !t.number(&style) || !t.number(&ex) ||
                !t.number(&x) || !t.number(&y) || !t.number(&cx) || !t.number(&cy) || !t.atLineEnd())
                return nullptr;
            DLGITEMLAYOUT it{};
            if (id < 0 || id > 0xFFFF || !Short(x, &it.x) || !Short(y, &it.y) || !Short(cx, &it.cx) ||
                !Short(cy, &it.cy))
                return nullptr;
            it.id = static_cast<WORD>(id);
            it.className = owned->keep(cls);
            it.text = owned->keep(txt);
            it.style = static_cast<DWORD>(style);
            it.exStyle = static_cast<DWORD>(ex);
            owned->items.push_back(it);
        } else {
            return nullptr;
        }
    }
    if (!haveDialog) return nullptr;
    // Taken only after the last push_back, since growth can move the array.
    owned->layout.items = owned->items.data();
    owned->layout.itemCount = static_cast<UINT>(owned->items.size());
    return &owned.release()->layout;  // kept for the life of the process
}

}  // namespace user::detail
