// A small XML reader for profile text: elements and attributes only.
#include "wm_xml.h"

namespace dshow::filters {

namespace {

// Turns a UTF-16 text into a tree of XmlElement in one forward pass, then lets callers look up
// children and attributes by name. ParseXml clears the caller's root and gives it to a Reader,
// whose Document runs Misc, Element and Misc again and demands that the cursor then stand exactly
// at the end of the text. Element calls itself for each child and reads start tags through Name,
// AttributeValue and Entity. The parsing methods share the cursor m_pos, and a false from one of
// them is passed straight up, which can leave the tree partly filled.
const int kMaxDepth = 16;
const size_t kMaxElements = 512;
const size_t kMaxAttributes = 64;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Names start with ASCII letters, '_' or ':', so an element or attribute named with other letters
// fails the whole parse.
bool IsNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':'; }

bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }

// Holds a view, not a copy, so the text must outlive the Reader. The cursor never moves back, so
// one Reader serves one document.
class Reader {
public:
    explicit Reader(std::u16string_view text) : m_text(text) {}

    bool Document(XmlElement* root) {
        if (!Misc()) return false;
        if (!Element(root, 0)) return false;
        if (!Misc()) return false;
        return m_pos == m_text.size();
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Gives NUL at the end of the text, so a caller that compares with '<', '=' or a quote fails
    // there without its own end test.
    char16_t Peek() const { return AtEnd() ? u'\0' : m_text[m_pos]; }
    bool StartsWith(std::u16string_view s) const { return m_text.substr(m_pos).starts_with(s); }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(m_text[m_pos])) ++m_pos;
    }
    // Skips past `end`; false when the text ends first.
    bool SkipPast(std::u16string_view end) {
        size_t at = m_text.find(end, m_pos);
        if (at == std::u16string_view::npos) return false;
        m_pos = at + end.size();
        return true;
    }

    // Whitespace, comments and processing instructions around the root element.
    bool Misc() {
        for (;;) {
            SkipSpace();
            if (StartsWith(u"<!--")) {
                if (!SkipPast(u"-->")) return false;
            } else if (StartsWith(u"<?")) {
                if (!SkipPast(u"?>")) return false;
            } else {
                return true;
            }
        }
    }

    bool Name(std::u16string* out) {
        if (AtEnd() || !IsNameStart(m_text[m_pos])) return false;
        size_t start = m_pos;
        while (!AtEnd() && IsNameChar(m_text[m_pos])) ++m_pos;
        out->assign(m_text.substr(start, m_pos - start));
        return true;
    }

    // One entity after '&', appended to out.
    bool Entity(std::u16string* out) {
        // The cursor stands just after '&', and the ';' must follow within 10 units. A reference
        // that ran on over the closing quote matches no form below and is refused.
        size_t semi = m_text.find(u';', m_pos);
        if (semi == std::u16string_view::npos || semi - m_pos > 10) return false;
        std::u16string_view ref = m_text.substr(m_pos, semi - m_pos);
        m_pos = semi + 1;
        if (ref == u"amp") out->push_back(u'&');
        else if (ref == u"lt") out->push_back(u'<');
        else if (ref == u"gt") out->push_back(u'>');
        else if (ref == u"quot") out->push_back(u'"');
        else if (ref == u"apos") out->push_back(u'\'');
        else if (ref.size() >= 2 && ref[0] == u'#') {
            bool hex = ref[1] == u'x' || ref[1] == u'X';
            std::u16string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty()) return false;
            unsigned long value = 0;
            for (char16_t c : digits) {
                int d;
                if (c >= u'0' && c <= u'9') d = c - u'0';
                else if (hex && Lower(c) >= u'a' && Lower(c) <= u'f') d = Lower(c) - u'a' + 10;
                else return false;
                // Testing the limit after each digit keeps value small enough never to overflow,
                // however many digits come. For "#xE9" it goes 14, then 14 * 16 + 9 = 233.
                value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
                if (value > 0xFFFF) return false;  // characters beyond the basic plane are not needed here
            }
            // NUL and the surrogates are no characters: a lone half of a pair cannot be written out.
            if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
            out->push_back(static_cast<char16_t>(value));
        } else {
            return false;
        }
        return true;
    }

    bool AttributeValue(std::u16string* out) {
        char16_t quote = Peek();
        if (quote != u'"' && quote != u'\'') return false;
        ++m_pos;
        out->clear();
        while (!AtEnd()) {
            char16_t c = m_text[m_pos];
            if (c == quote) {
                ++m_pos;
                return true;
            }
            if (c == u'<') return false;
            // The step comes before the branches because Entity expects the cursor after '&', and
            // the surrogate test reads the following unit at m_pos.
            ++m_pos;
            if (c == u'&') {
                if (!Entity(out)) return false;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                // Only a whole surrogate pair is a character.
                if (c > 0xDBFF || AtEnd() || m_text[m_pos] < 0xDC00 || m_text[m_pos] > 0xDFFF) return false;
                out->push_back(c);
                // Taking the second half here matters: left for the next round, it would be
                // refused as a pair's half standing alone.
                out->push_back(m_text[m_pos++]);
            } else {
                out->push_back(c);
            }
        }
        return false;
    }

    bool Element(XmlElement* element, int depth) {
        // The root has depth 0, so 16 levels are allowed, which bounds the recursion. m_elements
        // counts over the whole document: the 512th element passes and the 513th fails.
        if (depth >= kMaxDepth || ++m_elements > kMaxElements) return false;
        if (Peek() != u'<') return false;
        ++m_pos;
        if (!Name(&element->name)) return false;
        for (;;) {
            // Noted before the space is skipped, since an attribute needs space in front of it but
            // the tag's end does not: a="1"b="2" is refused, <a/> is fine.
            bool spaced = !AtEnd() && IsSpace(m_text[m_pos]);
            SkipSpace();
            if (AtEnd()) return false;
            if (StartsWith(u"/>")) {
                m_pos += 2;
                return true;
            }
            if (Peek() == u'>') {
                ++m_pos;
                break;
            }
            if (!spaced || element->attributes.size() >= kMaxAttributes) return false;
            std::u16string name, value;
            if (!Name(&name)) return false;
            SkipSpace();
            if (Peek() != u'=') return false;
            ++m_pos;
            SkipSpace();
            if (!AttributeValue(&value)) return false;
            // Attribute returns the first match without regard to case, so a second "Width" after
            // "width" could never be reached and is refused.
            for (const auto& a : element->attributes)
                if (SameNameNoCase(a.first, name)) return false;
            element->attributes.emplace_back(std::move(name), std::move(value));
        }
        // Content: children, comments and text up to the matching end tag.
        for (;;) {
            if (AtEnd()) return false;
            if (StartsWith(u"</")) {
                m_pos += 2;
                std::u16string name;
                // Unlike the lookups, this comparison is exact: <Profile> closed by </profile>
                // fails.
                if (!Name(&name) || name != element->name) return false;
                SkipSpace();
                if (Peek() != u'>') return false;
                ++m_pos;
                return true;
            }
            if (StartsWith(u"<!--")) {
                if (!SkipPast(u"-->")) return false;
            } else if (StartsWith(u"<?")) {
                if (!SkipPast(u"?>")) return false;
            } else if (StartsWith(u"<!")) {
                return false;  // no CDATA or declarations inside a profile
            } else if (Peek() == u'<') {
                // The child is filled in place. Its own recursion grows only its own children, so
                // the reference from back() stays valid meanwhile.
                element->children.emplace_back();
                if (!Element(&element->children.back(), depth + 1)) return false;
            } else {
                ++m_pos;  // text
            }
        }
    }

    std::u16string_view m_text;
    size_t m_pos = 0;
    size_t m_elements = 0;
};

}  // namespace

// Folds A to Z only; other characters must match exactly. Equal lengths are settled first, so b[i]
// stays in range.
bool SameNameNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The pointer leads into this element's own vector, so it lasts only while the element and its
// attribute list stay unchanged.
const std::u16string* XmlElement::Attribute(std::u16string_view attribute) const {
    for (const auto& a : attributes)
        if (SameNameNoCase(a.first, attribute)) return &a.second;
    return nullptr;
}

// Gives the first match only; to visit several children of one name, walk the children vector.
const XmlElement* XmlElement::Child(std::u16string_view element) const {
    for (const XmlElement& c : children)
        if (SameNameNoCase(c.name, element)) return &c;
    return nullptr;
}

bool ParseXml(std::u16string_view text, XmlElement* root) {
    *root = XmlElement{};
    Reader reader(text);
    return reader.Document(root);
}

}  // namespace dshow::filters
