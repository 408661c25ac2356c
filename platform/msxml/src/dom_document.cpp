// The DOMDocument class: creating nodes, reading and writing documents.
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <memory>

#include "dom_internal.h"

namespace msxml::detail {

namespace {

// Builds, loads and saves the libxml2 tree behind a document object, and registers the class that
// creates such objects. A document starts with an empty tree; load and loadXML parse bytes held in
// memory and pass the result to Adopt, which swaps it in and retires the old tree instead of
// freeing it. Nodes made by createNode start detached and are recorded as orphans, so the
// destructor can free those that never got a parent, and only then the trees. A client's creation
// request passes through ProvideClass to CreateDocument.
xmlDocPtr NewEmptyDocument() { return xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")); }

// Never the network, never an outside entity or DTD; entities stay references.
int ParseOptions(VARIANT_BOOL preserveWhiteSpace) {
    // NOERROR and NOWARNING silence libxml2's own messages, so a failed parse shows only as a null
    // document. NOBLANKS drops ignorable blank text during the parse; changing the flag later
    // can't bring it back.
    return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | (preserveWhiteSpace ? 0 : XML_PARSE_NOBLANKS);
}

// The whole file when it is no larger than the cap; false otherwise.
bool ReadCapped(const std::string& path, std::string* out) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return false;
    out->clear();
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f.get())) > 0) {
        // Tested before the append, so the buffer never grows past the cap; a file of exactly
        // kMaxDocumentBytes still passes.
        if (out->size() + n > kMaxDocumentBytes) return false;
        out->append(block, n);
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // read from a broken one.
    return !std::ferror(f.get());
}

int NodeTypeArgument(const VARIANT& type) {
    if (type.vt == VT_BSTR) {
        const std::string name = com::Utf8FromBstr(type.bstrVal);
        // Order matters: the index plus one is the DOM node type, so "text" at index 2 gives 3,
        // NODE_TEXT. The comparison is exact, so "Text" gives NODE_INVALID.
        static const char* const kNames[] = {"element",
                                             "attribute",
                                             "text",
                                             "cdatasection",
                                             "entityreference",
                                             "entity",
                                             "processinginstruction",
                                             "comment",
                                             "document",
                                             "documenttype",
                                             "documentfragment",
                                             "notation"};
        for (int i = 0; i < 12; ++i)
            if (name == kNames[i]) return i + 1;
        return NODE_INVALID;
    }
    VARIANT number;
    VariantInit(&number);
    // Any other variant is coerced to a 32-bit integer. The number isn't range-checked here;
    // createNode's switch turns away kinds it doesn't make.
    if (FAILED(VariantChangeType(&number, &type, 0, VT_I4))) return NODE_INVALID;
    return number.lVal;
}

}  // namespace

DomDocument::DomDocument() : m_doc(NewEmptyDocument()) {}

DomDocument::~DomDocument() {
    // Free the orphans that are still detached; each takes its own subtree along.
    std::vector<xmlNodePtr> roots;
    // The roots are collected before anything is freed. If a removed text node was later put under
    // a detached element, both are in m_orphans, but freeing the element frees the text too, and
    // reading the text's parent afterwards would touch freed memory. Orphans that were linked back
    // into a tree have a parent and are left to that tree.
    for (xmlNodePtr n : m_orphans)
        if (!n->parent) roots.push_back(n);
    for (xmlNodePtr n : roots) {
        if (n->type == XML_ATTRIBUTE_NODE) xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n));
        else xmlFreeNode(n);
    }
    // The trees go after the orphans, because libxml2 looks at a node's document, for its string
    // dictionary, while freeing the node.
    xmlFreeDoc(m_doc);
    for (xmlDocPtr d : m_retired) xmlFreeDoc(d);
}

STDMETHODIMP DomDocument::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // These four share one pointer, so a query for IUnknown gives the same identity each time. The
    // casts matter: IDomNodeAccess is a second base with its own address.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IXMLDOMNode || riid == IID_IXMLDOMDocument) {
        *ppv = static_cast<IXMLDOMDocument*>(this);
    } else if (riid == IID_IDomNodeAccess) {
        *ppv = static_cast<IDomNodeAccess*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP DomDocument::getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) {
    if (!resultList) return E_POINTER;
    const std::string name = com::Utf8FromBstr(tagName);
    std::vector<xmlNodePtr> found;
    // Document order, without recursion: the tree's depth is the input's.
    xmlNodePtr n = m_doc->children;
    while (n) {
        // NodeName includes the prefix, so "item" doesn't match an element written as x:item.
        if (n->type == XML_ELEMENT_NODE && (name == "*" || NodeName(n) == name)) found.push_back(n);
        // Only elements are entered. An entity reference's children belong to the entity's
        // declaration, and following them would leave the tree being walked.
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        // Climbs until an ancestor has a next sibling, and stops at the document. In
        // <a><b/><c/></a> the walk goes a, b, c, then climbs from c through a to the document and
        // ends.
        while (n && !n->next) {
            n = n->parent;
            if (n == reinterpret_cast<xmlNodePtr>(m_doc)) n = nullptr;
        }
        if (n) n = n->next;
    }
    return NewSnapshotList(this, std::move(found), resultList);
}

STDMETHODIMP DomDocument::createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) {
    if (!node) return E_POINTER;
    *node = nullptr;
    if (!com::Utf8FromBstr(namespaceURI).empty()) return E_NOTIMPL;
    const std::string text = com::Utf8FromBstr(name);
    const xmlChar* xname = reinterpret_cast<const xmlChar*>(text.c_str());
    const int kind = NodeTypeArgument(type);
    const bool named = kind == NODE_ELEMENT || kind == NODE_ATTRIBUTE || kind == NODE_PROCESSING_INSTRUCTION;
    // The name is checked only for kinds that carry one; it is ignored for text, CDATA, comments
    // and fragments, which start empty.
    if (named && xmlValidateName(xname, 0) != 0) return E_FAIL;
    xmlNodePtr created = nullptr;
    switch (kind) {
        case NODE_ELEMENT:
            created = xmlNewDocNode(m_doc, nullptr, xname, nullptr);
            break;
        case NODE_ATTRIBUTE:
            created = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(m_doc, xname, nullptr));
            break;
        case NODE_TEXT:
            created = xmlNewDocText(m_doc, reinterpret_cast<const xmlChar*>(""));
            break;
        case NODE_CDATA_SECTION:
            created = xmlNewCDataBlock(m_doc, reinterpret_cast<const xmlChar*>(""), 0);
            break;
        case NODE_PROCESSING_INSTRUCTION:
            created = xmlNewDocPI(m_doc, xname, nullptr);
            break;
        case NODE_COMMENT:
            created = xmlNewDocComment(m_doc, reinterpret_cast<const xmlChar*>(""));
            break;
        case NODE_DOCUMENT_FRAGMENT:
            created = xmlNewDocFragment(m_doc);
            break;
        default:
            return E_INVALIDARG;
    }
    if (!created) return E_OUTOFMEMORY;
    // Recorded before wrapping, so the document owns the node even if the caller never inserts it.
    Orphan(created);
    return WrapNode(this, created, node);
}

BOOL DomDocument::Adopt(xmlDocPtr parsed) {
    // Node objects of the old tree may live on: the tree is kept until the document goes.
    m_retired.push_back(m_doc);
    // A failed parse also replaces the tree, so after an unsuccessful load the document is empty
    // rather than unchanged.
    m_doc = parsed ? parsed : NewEmptyDocument();
    return parsed != nullptr;
}

STDMETHODIMP DomDocument::load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) {
    if (isSuccessful) *isSuccessful = VARIANT_FALSE;
    if (xmlSource.vt != VT_BSTR) return E_INVALIDARG;
    const std::string path = com::Utf8FromBstr(xmlSource.bstrVal);
    std::string bytes;
    xmlDocPtr parsed = nullptr;
    // No encoding is given, so libxml2 works it out from the bytes and the XML declaration. The
    // cast relies on kMaxDocumentBytes fitting in an int.
    if (ReadCapped(path, &bytes))
        parsed = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr,
                               ParseOptions(m_preserveWhiteSpace));
    if (!Adopt(parsed)) return S_FALSE;
    if (isSuccessful) *isSuccessful = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP DomDocument::loadXML(BSTR xmlString, VARIANT_BOOL* isSuccessful) {
    if (isSuccessful) *isSuccessful = VARIANT_FALSE;
    const std::string bytes = com::Utf8FromBstr(xmlString);
    xmlDocPtr parsed = nullptr;
    // The string has already been converted to UTF-8, so that encoding is forced over whatever its
    // XML declaration names.
    if (bytes.size() <= kMaxDocumentBytes)
        parsed = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                               ParseOptions(m_preserveWhiteSpace));
    if (!Adopt(parsed)) return S_FALSE;
    if (isSuccessful) *isSuccessful = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP DomDocument::save(VARIANT destination) {
    if (destination.vt != VT_BSTR) return destination.vt == VT_UNKNOWN ? E_NOTIMPL : E_INVALIDARG;
    const std::string path = com::Utf8FromBstr(destination.bstrVal);
    if (path.empty()) return E_INVALIDARG;
    const std::string text = NodeXml(reinterpret_cast<xmlNodePtr>(m_doc));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return E_ACCESSDENIED;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the expression so that it runs even after a short write; it also
    // reports buffered data that couldn't be written out.
    ok = std::fclose(f) == 0 && ok;
    return ok ? S_OK : E_FAIL;
}

STDMETHODIMP DomDocument::get_readyState(LONG* value) {
    if (!value) return E_POINTER;
    *value = 4;  // completed: loading is synchronous
    return S_OK;
}

namespace {
HRESULT GetFlag(VARIANT_BOOL flag, VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = flag;
    return S_OK;
}
}  // namespace

STDMETHODIMP DomDocument::get_async(VARIANT_BOOL* value) { return GetFlag(m_async, value); }
STDMETHODIMP DomDocument::put_async(VARIANT_BOOL value) {
    m_async = value;
    return S_OK;
}
STDMETHODIMP DomDocument::get_validateOnParse(VARIANT_BOOL* value) { return GetFlag(m_validateOnParse, value); }
STDMETHODIMP DomDocument::put_validateOnParse(VARIANT_BOOL value) {
    m_validateOnParse = value;
    return S_OK;
}
STDMETHODIMP DomDocument::get_resolveExternals(VARIANT_BOOL* value) { return GetFlag(m_resolveExternals, value); }
STDMETHODIMP DomDocument::put_resolveExternals(VARIANT_BOOL value) {
    m_resolveExternals = value;
    return S_OK;
}
STDMETHODIMP DomDocument::get_preserveWhiteSpace(VARIANT_BOOL* value) { return GetFlag(m_preserveWhiteSpace, value); }
// Takes effect at the next load or loadXML; the present tree isn't touched.
STDMETHODIMP DomDocument::put_preserveWhiteSpace(VARIANT_BOOL value) {
    m_preserveWhiteSpace = value;
    return S_OK;
}

namespace {

HRESULT CreateDocument(IUnknown* outer, REFIID riid, void** ppv) {
    if (outer) return CLASS_E_NOAGGREGATION;
    DomDocument* doc = new DomDocument();
    HRESULT hr = doc->QueryInterface(riid, ppv);
    // Drops the creation reference. On success the count goes 1, 2, 1 and the caller holds the
    // last one; if the interface is refused it goes from 1 to 0 and the document is deleted.
    doc->Release();
    return hr;
}

HRESULT ProvideClass(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!IsEqualCLSID(rclsid, CLSID_DOMDocument)) return CLASS_E_CLASSNOTAVAILABLE;
    return com::GetCreatorClassFactory(&CreateDocument, riid, ppv);
}

// Runs when the library is loaded.
const bool kRegistered = [] {
    // Sets up libxml2's global state before any document exists, so that first parses on several
    // threads don't race to do it.
    xmlInitParser();
    com::RegisterBuiltinClass(CLSID_DOMDocument, &ProvideClass);
    return true;
}();

}  // namespace

}  // namespace msxml::detail

// Has external linkage, so a reference to it from another object file pulls this one out of a
// static library, and the registration above with it.
extern "C" const int g_msxmlLibrary = 1;
