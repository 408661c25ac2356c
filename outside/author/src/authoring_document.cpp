// Reading the authoring document safely and writing dvdauthor's project of it.
#include "authoring_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <memory>

namespace author {

namespace {

using Doc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// An authoring document is read into a plan, and a plan is written out as a dvdauthor project,
// both by way of libxml2 trees. The reader limits the size, parses from memory without network
// access, and checks paths and chapter lists as it fills the plan, stopping at the first problem
// with its reason in `error`. A plan may therefore be partly filled after a failure and must not
// be used then. The writer does no checks of its own and relies on those of the reader.
bool ReadCapped(const std::string& path, std::string* out) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return false;
    char block[16384];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f.get())) > 0) {
        // Tested before appending, so the text never grows past the limit; a file of exactly that
        // size is accepted.
        if (out->size() + n > kMaxDocumentBytes) return false;
        out->append(block, n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    return !std::ferror(f.get());
}

bool Named(xmlNodePtr node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

// A null parent gives null, so lookups can be nested without checking each level. Only the first
// match is returned.
xmlNodePtr Child(xmlNodePtr parent, const char* name) {
    for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next)
        if (Named(c, name)) return c;
    return nullptr;
}

// A missing attribute and an empty one both give "". libxml2 allocates the value, so it is copied
// and then freed.
std::string Attribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

std::string Text(xmlNodePtr node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

bool IsOn(const std::string& v) { return v == "on" || v == "yes" || v == "1"; }

// "[[h:]mm:]ss[.frac]" entries joined by commas.
bool WellFormedChapters(const std::string& list) {
    if (list.empty()) return true;
    size_t start = 0;
    // The `<=` gives a trailing comma one last empty entry, which the digit test rejects:
    // "0,5:00," fails, "0,5:00" passes.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string entry = list.substr(start, end - start);
        int colons = 0, dots = 0;
        bool digit = false;
        for (char c : entry) {
            if (c >= '0' && c <= '9') {
                digit = true;
            } else if (c == ':' && dots == 0) {
                // A colon is accepted only before the fraction, so "1.5:00" falls through to the
                // refusal while "1:02:03.5" passes.
                ++colons;
            } else if (c == '.') {
                ++dots;
            } else {
                return false;
            }
        }
        if (!digit || colons > 2 || dots > 1) return false;
        start = end + 1;
    }
    return true;
}

xmlNodePtr AddChild(xmlNodePtr parent, const char* name) {
    return xmlNewChild(parent, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
}

// The value is given raw; special characters such as & or quotes are escaped when the tree is
// written out.
void SetAttribute(xmlNodePtr node, const char* name, const std::string& value) {
    xmlSetProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.c_str()));
}

}  // namespace

bool ReadAuthoringDocument(const std::string& path, AuthoringPlan* plan, std::string* error) {
    std::string bytes;
    if (!ReadCapped(path, &bytes)) {
        *error = "cannot read the document, or it is too large";
        return false;
    }
    Doc doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            &xmlFreeDoc);
    if (!doc) {
        *error = "the document is not well-formed";
        return false;
    }
    // Without a document type there are no entity declarations, so nothing in the text can expand
    // or refer to another file.
    if (doc->intSubset || doc->extSubset) {
        *error = "the document declares a document type";
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (!Named(root, "kvdvdauthor")) {
        *error = "the document is not an authoring document";
        return false;
    }
    plan->output = Attribute(root, "output");
    if (plan->output.empty() || plan->output[0] != '/') {
        *error = "the output folder is not an absolute path";
        return false;
    }
    // "/tmp/dvd" becomes "/tmp/dvd/", so the folder has one form from here on.
    if (plan->output.back() != '/') plan->output += '/';
    plan->jumppad = IsOn(Attribute(root, "jumppad"));
    if (xmlNodePtr fppgc = Child(Child(root, "vmg"), "fppgc")) plan->firstPlay = Text(fppgc);

    // Only the first vts, title and pgc are followed. If one is absent the loop does not run, and
    // the empty list is reported below.
    xmlNodePtr pgc = Child(Child(Child(root, "vts"), "title"), "pgc");
    for (xmlNodePtr v = pgc ? pgc->children : nullptr; v; v = v->next) {
        if (!Named(v, "vob")) continue;
        Vob vob{Attribute(v, "path"), Attribute(v, "chapters")};
        if (vob.path.empty() || vob.path[0] != '/') {
            *error = "a program stream path is not absolute";
            return false;
        }
        // dvdauthor runs a file name that ends in a bar as a shell command.
        const size_t last = vob.path.find_last_not_of(" \t\r\n");
        // Blanks after the bar are skipped, so "/a/x.mpg| " is refused too; a bar elsewhere, as in
        // "/a|b.mpg", is allowed.
        if (last == std::string::npos || vob.path[last] == '|') {
            *error = "a program stream path names a command";
            return false;
        }
        if (!WellFormedChapters(vob.chapters)) {
            *error = "a chapter list is malformed";
            return false;
        }
        plan->vobs.push_back(vob);
    }
    if (plan->vobs.empty()) {
        *error = "the document names no program stream";
        return false;
    }
    return true;
}

std::string DvdauthorProject(const AuthoringPlan& plan, bool pal) {
    Doc doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")), &xmlFreeDoc);
    xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>("dvdauthor"), nullptr);
    // Once attached, the tree belongs to the document and is freed with it.
    xmlDocSetRootElement(doc.get(), root);
    SetAttribute(root, "dest", plan.output);
    if (plan.jumppad) SetAttribute(root, "jumppad", "on");

    xmlNodePtr vmgm = AddChild(root, "vmgm");
    // xmlNewTextChild escapes the commands, where xmlNewChild would read an & in them as the start
    // of an entity.
    if (!plan.firstPlay.empty())
        xmlNewTextChild(vmgm, nullptr, reinterpret_cast<const xmlChar*>("fpc"),
                        reinterpret_cast<const xmlChar*>(plan.firstPlay.c_str()));
    // The jump pad's dummy menu needs a video format of its own.
    SetAttribute(AddChild(AddChild(vmgm, "menus"), "video"), "format", pal ? "pal" : "ntsc");

    // All streams go into one program chain of one title set, in document order.
    xmlNodePtr pgc = AddChild(AddChild(AddChild(root, "titleset"), "titles"), "pgc");
    for (const Vob& v : plan.vobs) {
        xmlNodePtr vob = AddChild(pgc, "vob");
        SetAttribute(vob, "file", v.path);
        if (!v.chapters.empty()) SetAttribute(vob, "chapters", v.chapters);
    }
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
    // The dump is allocated by libxml2, so it is copied by its length before being freed.
    std::string out(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    xmlFree(text);
    return out;
}

}  // namespace author
