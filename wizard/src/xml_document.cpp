// The XML document wrapper over the platform's document object model.
#include "wizard/xml_document.h"

#include <string>

namespace {

// A BSTR of UTF-8 text, freed with the object.
class Bstr {
public:
    explicit Bstr(const char* text) : m_value(com::BstrFromUtf8(text)) {}
    ~Bstr() { SysFreeString(m_value); }
    // A copy would free the same string twice.
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    // Lends the string without giving it up. A temporary Bstr in a call's arguments lives until
    // that whole statement ends, which is long enough for the call.
    operator BSTR() const { return m_value; }

private:
    BSTR m_value;
};

// createNode takes the node type as a VARIANT. A VT_I4 value owns nothing, so nobody has to clear
// it.
VARIANT NodeType(DOMNodeType type) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = type;
    return v;
}

bool IsEmpty(const char* text) { return !text || !*text; }

}  // namespace

CXmlDocument::CXmlDocument() {
    // COM must be initialised on this thread before the document object can be created.
    CoInitialize(nullptr);
    IUnknown* unknown = nullptr;
    HRESULT hr =
        CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                         IID_IUnknown, reinterpret_cast<void**>(&unknown));
    if (FAILED(hr) || !unknown) {
        Fail("the XML document cannot be created");
        return;
    }
    // The object must be running before it is asked for the document interface.
    if (FAILED(OleRun(unknown)) ||
        FAILED(unknown->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&m_document))))
        Fail("the XML document does not run");
    // m_document holds its own reference by now, so the first one is given up whether or not the
    // query succeeded.
    unknown->Release();
}

CXmlDocument::~CXmlDocument() {
    if (m_current) m_current->Release();
    if (m_document) m_document->Release();
}

// Errors take two paths: a failed COM call throws CXmlComError with the interface concerned, while
// Fail records a text and returns FALSE for wrong use or a missing node.
void CXmlDocument::Check(HRESULT hr, REFIID iid) const {
    if (FAILED(hr)) throw CXmlComError{hr, iid};
}

BOOL CXmlDocument::Fail(const char* text) {
    m_lastError = text;
    return FALSE;
}

CString CXmlDocument::CurrentName() const {
    if (!m_current) return CString();
    BSTR name = nullptr;
    m_current->get_nodeName(&name);
    return com::TakeUtf8(name).c_str();
}

// Makes the document node current, as the starting point for SelectChild. It returns TRUE even
// without a document; the next selection then reports that there is no current node.
BOOL CXmlDocument::GoToDocument() {
    if (m_current) m_current->Release();
    // Cleared at once, so no released pointer remains if the query below is skipped.
    m_current = nullptr;
    if (m_document) m_document->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(&m_current));
    return TRUE;
}

// Returns the n-th direct child of that name, counted from 1, or null. The caller owns the
// reference it gets.
IXMLDOMNode* CXmlDocument::FindChild(const char* name, int n) const {
    if (!m_current || IsEmpty(name) || n < 1) return nullptr;
    IXMLDOMNodeList* children = nullptr;
    Check(m_current->get_childNodes(&children), IID_IXMLDOMNode);
    if (!children) return nullptr;
    IXMLDOMNode* found = nullptr;
    LONG count = 0;
    try {
        Check(children->get_length(&count), IID_IXMLDOMNodeList);
        for (LONG i = 0; i < count && !found; ++i) {
            IXMLDOMNode* child = nullptr;
            Check(children->get_item(i, &child), IID_IXMLDOMNodeList);
            if (!child) continue;
            BSTR childName = nullptr;
            HRESULT hr = child->get_nodeName(&childName);
            const std::string text = com::TakeUtf8(childName);
            if (FAILED(hr)) {
                // Released before Check throws, because the handler below only releases the list.
                child->Release();
                Check(hr, IID_IXMLDOMNode);
            }
            // Names beginning with '#', such as #text, belong to nodes that are not elements. The
            // count falls on matches only: for n = 2 among a, b, a, the third child is found. Its
            // reference is kept, and every other child is released.
            if (!text.empty() && text[0] != '#' && text == name && --n == 0) found = child;
            else child->Release();
        }
    } catch (...) {
        children->Release();
        throw;
    }
    children->Release();
    return found;
}

BOOL CXmlDocument::SelectChild(const char* name) { return SelectChild(name, 1); }

BOOL CXmlDocument::SelectChild(const char* name, int n) {
    if (!m_current) return Fail("no current node");
    IXMLDOMNode* child = FindChild(name, n);
    if (!child) return Fail("no such child");
    // The old node is let go only after the child is found, so a failed selection leaves the
    // position unchanged.
    m_current->Release();
    m_current = child;
    return TRUE;
}

// After a creation, the first match is the new child, since the search before it found none.
BOOL CXmlDocument::SelectOrCreateChild(const char* name, BOOL create) {
    if (SelectChild(name)) return TRUE;
    if (!create || !CreateChild(name)) return FALSE;
    return SelectChild(name);
}

// Appends an element to the current node without moving to it; SelectChild does that.
BOOL CXmlDocument::CreateChild(const char* name) {
    if (!m_current || !m_document) return Fail("no current node");
    if (IsEmpty(name)) return Fail("no name");
    IXMLDOMNode* element = nullptr;
    Check(m_document->createNode(NodeType(NODE_ELEMENT), Bstr(name), Bstr(""), &element), IID_IXMLDOMDocument);
    IXMLDOMNode* appended = nullptr;
    HRESULT hr = m_current->appendChild(element, &appended);
    // The tree keeps its own reference. Both local ones are released before Check, which may
    // throw.
    element->Release();
    if (appended) appended->Release();
    Check(hr, IID_IXMLDOMNode);
    return TRUE;
}

BOOL CXmlDocument::SetAttribute(const char* name, const char* value) {
    if (IsEmpty(name) || IsEmpty(value)) return Fail("no name or value");
    if (!m_current || !m_document) return Fail("no current node");
    IXMLDOMNode* attribute = nullptr;
    Check(m_document->createNode(NodeType(NODE_ATTRIBUTE), Bstr(name), Bstr(""), &attribute), IID_IXMLDOMDocument);
    IXMLDOMNamedNodeMap* attributes = nullptr;
    HRESULT hr = attribute->put_text(Bstr(value));
    if (SUCCEEDED(hr)) hr = m_current->get_attributes(&attributes);
    // A node that cannot have attributes may give success with a null map. Check lets that pass,
    // and Fail then reports it.
    if (FAILED(hr) || !attributes) {
        attribute->Release();
        Check(hr, IID_IXMLDOMNode);
        return Fail("the current node takes no attributes");
    }
    IXMLDOMNode* set = nullptr;
    hr = attributes->setNamedItem(attribute, &set);
    if (set) set->Release();
    attributes->Release();
    attribute->Release();
    // Checked last, so that nothing is left unreleased if it throws.
    Check(hr, IID_IXMLDOMNamedNodeMap);
    return TRUE;
}

BOOL CXmlDocument::SetText(const char* text) {
    if (IsEmpty(text)) return Fail("no text");
    if (!m_current) return Fail("no current node");
    // This replaces the node's existing children, so set the text before adding child elements.
    Check(m_current->put_text(Bstr(text)), IID_IXMLDOMNode);
    return TRUE;
}

BOOL CXmlDocument::Save(const char* path) {
    if (!m_document) return Fail("no document");
    // An empty path means the place of the last successful save.
    const CString target = IsEmpty(path) ? m_savedPath : CString(path);
    if (target.IsEmpty()) return Fail("no path");
    Bstr name(target);
    VARIANT destination;
    VariantInit(&destination);
    destination.vt = VT_BSTR;
    // The variant only borrows the string: name frees it, so the variant must not be cleared.
    destination.bstrVal = name;
    if (FAILED(m_document->save(destination))) return Fail("the document cannot be saved");
    // Remembered only after success, so a failed save does not change the default path.
    m_savedPath = target;
    return TRUE;
}
