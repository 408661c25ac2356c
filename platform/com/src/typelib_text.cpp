// The text form of a type library description: writing and reading it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "com/com.h"
#include "com/typeinfo.h"

namespace com {

namespace {

// Converts a type library description to a line-based text and back. The writer emits a version
// header, a library line, imports, and then dispinterface and coclass blocks, each closed by
// "end". The reader cuts each line into fields, uses the first as a keyword and tracks which block
// is open, so that a member or class interface is added to the block opened last. Both directions
// share one table of type names. The reader fills a local description and hands it over only after
// the whole text has passed its checks.
struct TypeName {
    VARTYPE vt;
    const char* name;
};

// Used for writing and for reading. A name must not contain a space or tab, because SplitLine
// would cut it into two fields.
constexpr TypeName kTypeNames[] = {
    {VT_VOID, "void"},
    {VT_BOOL, "boolean"},
    {VT_I2, "short"},
    {VT_I4, "long"},
    {VT_I8, "hyper"},
    {VT_R4, "float"},
    {VT_R8, "double"},
    {VT_BSTR, "BSTR"},
    {VT_VARIANT, "VARIANT"},
    {VT_UNKNOWN, "IUnknown*"},
    {VT_DISPATCH, "IDispatch*"},
};

// The match is exact and case-sensitive; *vt is left alone when the name is unknown.
bool TypeFromName(const std::string& name, VARTYPE* vt) {
    for (const TypeName& t : kTypeNames) {
        if (name == t.name) {
            *vt = t.vt;
            return true;
        }
    }
    return false;
}

// Puts a backslash before each quote and backslash, which SplitLine takes off again. The text a"b
// becomes "a\"b" with its surrounding quotes.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// An empty text adds nothing, so the key is absent from the line.
void AppendHelp(std::string& line, const char* key, const std::string& text) {
    if (!text.empty()) line += std::string(" ") + key + "=" + Quote(text);
}

// One line cut into fields; a field "key=..." keeps its key with the unquoted text.
struct Field {
    std::string key;  // empty for a plain word
    std::string text;
};

// Fields are separated by spaces or tabs. For example, lcid=7 gives key "lcid" with text "7",
// help="a b" gives key "help" with text "a b", and hidden gives a plain word. On false, fields may
// already hold the earlier part of the line.
bool SplitLine(const std::string& line, std::vector<Field>* fields) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        Field f;
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"') word += line[i++];
        if (i < line.size() && line[i] == '"') {
            // Quoted text: either a whole field or the value of "key=".
            if (!word.empty()) {
                // A quote may follow a word only as the value of a key, so ab"c" is rejected.
                if (word.back() != '=') return false;
                word.pop_back();
                f.key = word;
            }
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    // A backslash at the end of the line has nothing to escape, so the quoted text
                    // cannot be complete.
                    if (i >= line.size()) return false;
                    c = line[i++];
                }
                f.text += c;
            }
            if (!closed) return false;
            // The closing quote must end the field; help="a"b would otherwise run two fields
            // together.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') return false;
        } else {
            size_t eq = word.find('=');
            // A word that starts with '=' has no key and is kept whole as plain text.
            if (eq != std::string::npos && eq > 0) {
                f.key = word.substr(0, eq);
                f.text = word.substr(eq + 1);
            } else {
                f.text = word;
            }
        }
        fields->push_back(std::move(f));
    }
    return true;
}

bool ParseInt(const std::string& text, long* value) {
    if (text.empty()) return false;
    // strtol reports overflow only through errno, which has to be cleared first for the test below
    // to mean anything.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // *end rejects trailing characters, as in "12x". The explicit range matters where long has 64
    // bits: 4294967296 would convert without an error but does not fit the 32-bit ids and locale.
    if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
    *value = v;
    return true;
}

bool ParseVersion(const std::string& text, WORD* major, WORD* minor) {
    // The parts are two whole numbers and not a decimal fraction, so "2.10" is major 2, minor 10.
    // "2" has no dot, "2." has an empty minor part, and "1.2.3" fails because "2.3" is not an
    // integer.
    size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    long a = 0, b = 0;
    if (!ParseInt(text.substr(0, dot), &a) || !ParseInt(text.substr(dot + 1), &b)) return false;
    if (a < 0 || a > 0xFFFF || b < 0 || b > 0xFFFF) return false;
    *major = static_cast<WORD>(a);
    *minor = static_cast<WORD>(b);
    return true;
}

// Options after the fixed fields: bare flags and key=value texts.
struct Options {
    std::vector<std::string> flags;
    std::vector<std::pair<std::string, std::string>> values;
    bool Has(const char* flag) const {
        for (const auto& f : flags)
            if (f == flag) return true;
        return false;
    }
    // If a key is repeated, the first value counts. The pointer leads into this object and must
    // not outlive it.
    const std::string* Value(const char* key) const {
        for (const auto& v : values)
            if (v.first == key) return &v.second;
        return nullptr;
    }
};

// Reads the options from `fields[first...]`; false when one is not in `allowedFlags`
// or `allowedKeys`.
bool ReadOptions(const std::vector<Field>& fields, size_t first, std::initializer_list<const char*> allowedFlags,
                 std::initializer_list<const char*> allowedKeys, Options* out) {
    for (size_t i = first; i < fields.size(); ++i) {
        const Field& f = fields[i];
        bool ok = false;
        // Flags and keys are checked against separate lists, so "control=1" does not pass as the
        // flag "control".
        if (f.key.empty()) {
            for (const char* a : allowedFlags) ok = ok || f.text == a;
            if (ok) out->flags.push_back(f.text);
        } else {
            for (const char* a : allowedKeys) ok = ok || f.key == a;
            if (ok) out->values.emplace_back(f.key, f.text);
        }
        if (!ok) return false;
    }
    return true;
}

// A quoted field without a key counts as plain too, so a plain field can have empty text.
bool IsPlain(const Field& f) { return f.key.empty(); }

}  // namespace

// Returns null for a type that is not in the table; the caller has to handle that.
const char* TypeLibTypeName(VARTYPE vt) {
    for (const TypeName& t : kTypeNames)
        if (t.vt == vt) return t.name;
    return nullptr;
}

std::string WriteTypeLibText(const TypeLibDescription& d) {
    std::string out = "typelib 1\n";
    char buf[64];
    // Two WORD values need at most 12 characters, as in " 65535.65535", so the buffer is large
    // enough.
    std::snprintf(buf, sizeof buf, " %u.%u", d.majorVersion, d.minorVersion);
    // The name, id and version go first because the reader takes them by position; the options
    // after them may come in any order.
    std::string line = "library " + d.name + " " + GuidToString(d.libid) + buf;
    if (d.lcid) line += " lcid=" + std::to_string(d.lcid);
    if (d.libFlags & LIBFLAG_FCONTROL) line += " control";
    AppendHelp(line, "help", d.help);
    AppendHelp(line, "helpfile", d.helpFile);
    out += line + "\n";
    for (const std::string& import : d.imports) out += "importlib " + import + "\n";
    for (const TypeLibDispInterface& itf : d.dispinterfaces) {
        line = "dispinterface " + itf.name + " " + GuidToString(itf.iid);
        if (itf.hidden) line += " hidden";
        AppendHelp(line, "help", itf.help);
        out += line + "\n";
        for (const TypeLibMember& m : itf.members) {
            const char* type = TypeLibTypeName(m.vt);
            // A method with id 3 that takes two longs and returns nothing becomes "method 3 Move
            // void long x long y". The type comes before the name for parameters, but after it for
            // the member itself.
            line = std::string("  ") + (m.isProperty ? "property " : "method ") + std::to_string(m.id) + " " + m.name +
                   " " + (type ? type : "?");
            for (const TypeLibParam& p : m.params) {
                const char* ptype = TypeLibTypeName(p.vt);
                line += std::string(" ") + (ptype ? ptype : "?") + " " + p.name;
            }
            // Flags have to follow the parameters, since the reader looks for options only where
            // the type and name pairs end.
            if (m.readOnly) line += " readonly";
            AppendHelp(line, "help", m.help);
            out += line + "\n";
        }
        out += "end\n";
    }
    for (const TypeLibClass& c : d.classes) {
        line = "coclass " + c.name + " " + GuidToString(c.clsid);
        if (c.isControl) line += " control";
        // Only the exception is written; a coclass line without this flag reads back as creatable.
        if (!c.canCreate) line += " noncreatable";
        AppendHelp(line, "help", c.help);
        out += line + "\n";
        for (const TypeLibClassInterface& i : c.interfaces) {
            line = "  interface " + i.name;
            if (i.isDefault) line += " default";
            if (i.isSource) line += " source";
            out += line + "\n";
        }
        out += "end\n";
    }
    return out;
}

// The text needs no terminator, as only length bounds it. On failure *description is left as it
// was.
HRESULT ParseTypeLibText(const char* text, size_t length, TypeLibDescription* description) {
    if (!text || !description) return E_POINTER;
    TypeLibDescription d;
    enum class Scope { Top, Interface, Class } scope = Scope::Top;
    bool sawHeader = false, sawLibrary = false;
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && text[end] != '\n') ++end;
        std::string line(text + pos, end - pos);
        // Steps over the newline. After a last line without one, pos becomes length + 1 and the
        // loop ends.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A NUL would cut short the c_str() conversions further down. Before the header it means
        // that the data is not this format at all; after it, that the data is damaged.
        if (line.find('\0') != std::string::npos) return sawHeader ? TYPE_E_INVDATAREAD : TYPE_E_UNSUPFORMAT;
        std::vector<Field> f;
        if (!SplitLine(line, &f)) return TYPE_E_INVDATAREAD;
        // Blank lines and lines starting with '#' are skipped in every scope, even before the
        // header. The empty check protects text[0] when the first field is "".
        if (f.empty() || (IsPlain(f[0]) && !f[0].text.empty() && f[0].text[0] == '#')) continue;
        if (!IsPlain(f[0])) return TYPE_E_INVDATAREAD;
        const std::string& word = f[0].text;
        if (!sawHeader) {
            // The first meaningful line must be exactly "typelib 1"; anything else is reported as
            // an unsupported format and not as bad data.
            if (word != "typelib" || f.size() != 2) return TYPE_E_UNSUPFORMAT;
            if (f[1].text != "1") return TYPE_E_UNSUPFORMAT;
            sawHeader = true;
            continue;
        }
        if (scope == Scope::Top) {
            if (word == "library") {
                // Only one library line is allowed, and its name, id and version must all be
                // present as plain fields.
                if (sawLibrary || f.size() < 4 || !IsPlain(f[1]) || !IsPlain(f[2]) || !IsPlain(f[3]))
                    return TYPE_E_INVDATAREAD;
                Options o;
                if (!ReadOptions(f, 4, {"control"}, {"lcid", "help", "helpfile"}, &o)) return TYPE_E_INVDATAREAD;
                d.name = f[1].text;
                if (!ParseGuid(f[2].text.c_str(), &d.libid)) return TYPE_E_INVDATAREAD;
                if (!ParseVersion(f[3].text, &d.majorVersion, &d.minorVersion)) return TYPE_E_INVDATAREAD;
                if (const std::string* lcid = o.Value("lcid")) {
                    long v = 0;
                    if (!ParseInt(*lcid, &v) || v < 0) return TYPE_E_INVDATAREAD;
                    d.lcid = static_cast<LCID>(v);
                }
                if (o.Has("control")) d.libFlags |= LIBFLAG_FCONTROL;
                if (const std::string* h = o.Value("help")) d.help = *h;
                if (const std::string* h = o.Value("helpfile")) d.helpFile = *h;
                sawLibrary = true;
            } else if (!sawLibrary) {
                // The library line has to come before imports, interfaces and classes.
                return TYPE_E_INVDATAREAD;
            } else if (word == "importlib") {
                if (f.size() != 2 || !IsPlain(f[1])) return TYPE_E_INVDATAREAD;
                d.imports.push_back(f[1].text);
            } else if (word == "dispinterface") {
                if (f.size() < 3 || !IsPlain(f[1]) || !IsPlain(f[2])) return TYPE_E_INVDATAREAD;
                Options o;
                if (!ReadOptions(f, 3, {"hidden"}, {"help"}, &o)) return TYPE_E_INVDATAREAD;
                TypeLibDispInterface itf;
                itf.name = f[1].text;
                if (!ParseGuid(f[2].text.c_str(), &itf.iid)) return TYPE_E_INVDATAREAD;
                itf.hidden = o.Has("hidden");
                if (const std::string* h = o.Value("help")) itf.help = *h;
                // Added before its members are read, so that the lines up to "end" can reach it
                // through back().
                d.dispinterfaces.push_back(std::move(itf));
                scope = Scope::Interface;
            } else if (word == "coclass") {
                if (f.size() < 3 || !IsPlain(f[1]) || !IsPlain(f[2])) return TYPE_E_INVDATAREAD;
                Options o;
                if (!ReadOptions(f, 3, {"control", "noncreatable"}, {"help"}, &o)) return TYPE_E_INVDATAREAD;
                TypeLibClass c;
                c.name = f[1].text;
                if (!ParseGuid(f[2].text.c_str(), &c.clsid)) return TYPE_E_INVDATAREAD;
                c.isControl = o.Has("control");
                c.canCreate = !o.Has("noncreatable");
                if (const std::string* h = o.Value("help")) c.help = *h;
                d.classes.push_back(std::move(c));
                scope = Scope::Class;
            } else {
                return TYPE_E_INVDATAREAD;
            }
        } else if (word == "end") {
            if (f.size() != 1) return TYPE_E_INVDATAREAD;
            // Blocks do not nest, so "end" always leads back to the top level.
            scope = Scope::Top;
        } else if (scope == Scope::Interface && (word == "property" || word == "method")) {
            if (f.size() < 4 || !IsPlain(f[1]) || !IsPlain(f[2]) || !IsPlain(f[3])) return TYPE_E_INVDATAREAD;
            TypeLibMember m;
            m.isProperty = word == "property";
            long id = 0;
            if (!ParseInt(f[1].text, &id)) return TYPE_E_INVDATAREAD;
            m.id = static_cast<DISPID>(id);
            m.name = f[2].text;
            if (!TypeFromName(f[3].text, &m.vt)) return TYPE_E_INVDATAREAD;
            // void is meaningful only as a method's return type; a property or a parameter must
            // have a value.
            if (m.isProperty && m.vt == VT_VOID) return TYPE_E_INVDATAREAD;
            size_t i = 4;
            // Parameters are pairs of a type and a name; the options follow them.
            while (!m.isProperty && i + 1 < f.size() && IsPlain(f[i]) && IsPlain(f[i + 1])) {
                TypeLibParam p;
                // A word that is not a type ends the parameters and is left for ReadOptions. In
                // "long x readonly help=..." the loop takes one pair and stops at "readonly",
                // while an unknown type name is refused there as an unknown flag.
                if (!TypeFromName(f[i].text, &p.vt)) break;
                if (p.vt == VT_VOID) return TYPE_E_INVDATAREAD;
                p.name = f[i + 1].text;
                m.params.push_back(std::move(p));
                i += 2;
            }
            Options o;
            if (!ReadOptions(f, i, {"readonly"}, {"help"}, &o)) return TYPE_E_INVDATAREAD;
            m.readOnly = o.Has("readonly");
            if (const std::string* h = o.Value("help")) m.help = *h;
            // back() exists here, because the Interface scope is entered only after a
            // dispinterface has been added.
            d.dispinterfaces.back().members.push_back(std::move(m));
        } else if (scope == Scope::Class && word == "interface") {
            if (f.size() < 2 || !IsPlain(f[1])) return TYPE_E_INVDATAREAD;
            Options o;
            if (!ReadOptions(f, 2, {"default", "source"}, {}, &o)) return TYPE_E_INVDATAREAD;
            TypeLibClassInterface ci;
            ci.name = f[1].text;
            ci.isDefault = o.Has("default");
            ci.isSource = o.Has("source");
            d.classes.back().interfaces.push_back(std::move(ci));
        } else {
            return TYPE_E_INVDATAREAD;
        }
    }
    // Empty text, or text with nothing but blank and '#' lines, ends up here.
    if (!sawHeader) return TYPE_E_UNSUPFORMAT;
    // The scope test catches a last block that was never closed with "end".
    if (!sawLibrary || scope != Scope::Top) return TYPE_E_INVDATAREAD;
    // Every interface a class names must be declared.
    for (const TypeLibClass& c : d.classes) {
        for (const TypeLibClassInterface& ci : c.interfaces) {
            bool found = false;
            for (const TypeLibDispInterface& itf : d.dispinterfaces) found = found || itf.name == ci.name;
            if (!found) return TYPE_E_INVDATAREAD;
        }
    }
    *description = std::move(d);
    return S_OK;
}

}  // namespace com
