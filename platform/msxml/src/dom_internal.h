#pragma once
// The DOM objects over one libxml2 tree. A document object owns the tree; every
// node, list and map object holds a reference on its document, so no libxml2 node
// is freed while an object could still reach it: nodes taken out of the tree are
// kept as orphans and freed with the document.
#include <libxml/tree.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "msxml/msxml.h"
#include "win32/sync.h"

namespace msxml::detail {

class DomDocument;

// The private door from an interface pointer back to its libxml2 node.
DEFINE_GUID(IID_IDomNodeAccess, 0x5a0c3f41, 0x8d2e, 0x4b7a, 0x9c, 0x61, 0x2f, 0x0e, 0x7d, 0x3b, 0x44, 0x19);
interface IDomNodeAccess : public IUnknown {
    virtual xmlNodePtr Node() = 0;
    virtual DomDocument* Owner() = 0;
};

// A BSTR of the text into *out.
HRESULT ReturnBstr(const std::string& text, BSTR* out);

// The node's name as the model gives it ("#text" for text...).
std::string NodeName(xmlNodePtr node);
// The concatenated text of the node and its descendants.
std::string NodeText(xmlNodePtr node);
// The node serialised as XML.
std::string NodeXml(xmlNodePtr node);

// Wraps a node of the document: the document object itself for the document node.
HRESULT WrapNode(DomDocument* owner, xmlNodePtr node, IXMLDOMNode** out);
HRESULT NewChildList(DomDocument* owner, xmlNodePtr parent, IXMLDOMNodeList** out);
HRESULT NewSnapshotList(DomDocument* owner, std::vector<xmlNodePtr> nodes, IXMLDOMNodeList** out);
HRESULT NewAttributeMap(DomDocument* owner, xmlNodePtr element, IXMLDOMNamedNodeMap** out);

// The node behind an interface of this document; null when it is another's or not ours.
xmlNodePtr NodeOf(DomDocument* owner, IUnknown* object);

// IDispatch answered as "no type information".
template <class Interface>
class DispatchStub : public Interface {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

// IXMLDOMNode over one libxml2 node, for the node objects and the document alike.
template <class Interface>
class NodeImpl : public DispatchStub<Interface>, public IDomNodeAccess {
public:
    // IXMLDOMNode
    STDMETHODIMP get_nodeName(BSTR* name) override;
    STDMETHODIMP get_nodeValue(VARIANT* value) override;
    STDMETHODIMP put_nodeValue(VARIANT value) override;
    STDMETHODIMP get_nodeType(DOMNodeType* type) override;
    STDMETHODIMP get_parentNode(IXMLDOMNode** parent) override;
    STDMETHODIMP get_childNodes(IXMLDOMNodeList** childList) override;
    STDMETHODIMP get_firstChild(IXMLDOMNode** child) override;
    STDMETHODIMP get_lastChild(IXMLDOMNode** child) override;
    STDMETHODIMP get_previousSibling(IXMLDOMNode** sibling) override;
    STDMETHODIMP get_nextSibling(IXMLDOMNode** sibling) override;
    STDMETHODIMP get_attributes(IXMLDOMNamedNodeMap** attributeMap) override;
    STDMETHODIMP insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild) override;
    STDMETHODIMP replaceChild(IXMLDOMNode*, IXMLDOMNode*, IXMLDOMNode**) override { return E_NOTIMPL; }
    STDMETHODIMP removeChild(IXMLDOMNode* childNode, IXMLDOMNode** oldChild) override;
    STDMETHODIMP appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override;
    STDMETHODIMP hasChildNodes(VARIANT_BOOL* hasChild) override;
    STDMETHODIMP get_ownerDocument(IXMLDOMDocument** document) override;
    STDMETHODIMP cloneNode(VARIANT_BOOL, IXMLDOMNode**) override { return E_NOTIMPL; }
    STDMETHODIMP get_nodeTypeString(BSTR* nodeType) override;
    STDMETHODIMP get_text(BSTR* text) override;
    STDMETHODIMP put_text(BSTR text) override;
    STDMETHODIMP get_specified(VARIANT_BOOL* isSpecified) override;
    STDMETHODIMP get_definition(IXMLDOMNode**) override { return E_NOTIMPL; }
    STDMETHODIMP get_nodeTypedValue(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP put_nodeTypedValue(VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP get_dataType(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP put_dataType(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_xml(BSTR* xmlString) override;
    STDMETHODIMP transformNode(IXMLDOMNode*, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP selectNodes(BSTR, IXMLDOMNodeList**) override { return E_NOTIMPL; }
    STDMETHODIMP selectSingleNode(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
    STDMETHODIMP get_parsed(VARIANT_BOOL* isParsed) override;
    STDMETHODIMP get_namespaceURI(BSTR* namespaceURI) override;
    STDMETHODIMP get_prefix(BSTR* prefixString) override;
    STDMETHODIMP get_baseName(BSTR* nameString) override;
    STDMETHODIMP transformNodeToObject(IXMLDOMNode*, VARIANT) override { return E_NOTIMPL; }

    // IDomNodeAccess
    xmlNodePtr Node() override { return Self(); }
    DomDocument* Owner() override { return OwnerDocument(); }

    // IUnknown's counting; QueryInterface is the object's own.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

protected:
    virtual ~NodeImpl() = default;
    virtual xmlNodePtr Self() = 0;
    virtual DomDocument* OwnerDocument() = 0;
    // Links newChild under this node before `before` (null: at the end).
    HRESULT Insert(IXMLDOMNode* newChild, xmlNodePtr before, IXMLDOMNode** outNewChild);

private:
    LONG m_refs = 1;
};

class DomDocument final : public NodeImpl<IXMLDOMDocument> {
public:
    DomDocument();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;

    // IXMLDOMDocument
    STDMETHODIMP get_doctype(IXMLDOMDocumentType**) override { return E_NOTIMPL; }
    STDMETHODIMP get_implementation(IXMLDOMImplementation**) override { return E_NOTIMPL; }
    STDMETHODIMP get_documentElement(IXMLDOMElement**) override { return E_NOTIMPL; }
    STDMETHODIMP putref_documentElement(IXMLDOMElement*) override { return E_NOTIMPL; }
    STDMETHODIMP createElement(BSTR, IXMLDOMElement**) override { return E_NOTIMPL; }
    STDMETHODIMP createDocumentFragment(IXMLDOMDocumentFragment**) override { return E_NOTIMPL; }
    STDMETHODIMP createTextNode(BSTR, IXMLDOMText**) override { return E_NOTIMPL; }
    STDMETHODIMP createComment(BSTR, IXMLDOMComment**) override { return E_NOTIMPL; }
    STDMETHODIMP createCDATASection(BSTR, IXMLDOMCDATASection**) override { return E_NOTIMPL; }
    STDMETHODIMP createProcessingInstruction(BSTR, BSTR, IXMLDOMProcessingInstruction**) override { return E_NOTIMPL; }
    STDMETHODIMP createAttribute(BSTR, IXMLDOMAttribute**) override { return E_NOTIMPL; }
    STDMETHODIMP createEntityReference(BSTR, IXMLDOMEntityReference**) override { return E_NOTIMPL; }
    STDMETHODIMP getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) override;
    STDMETHODIMP createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override;
    STDMETHODIMP nodeFromID(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
    STDMETHODIMP load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) override;
    STDMETHODIMP get_readyState(LONG* value) override;
    STDMETHODIMP get_parseError(IXMLDOMParseError**) override { return E_NOTIMPL; }
    STDMETHODIMP get_url(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_async(VARIANT_BOOL* isAsync) override;
    STDMETHODIMP put_async(VARIANT_BOOL isAsync) override;
    STDMETHODIMP abort() override { return E_NOTIMPL; }
    STDMETHODIMP loadXML(BSTR xmlString, VARIANT_BOOL* isSuccessful) override;
    STDMETHODIMP save(VARIANT destination) override;
    STDMETHODIMP get_validateOnParse(VARIANT_BOOL* value) override;
    STDMETHODIMP put_validateOnParse(VARIANT_BOOL value) override;
    STDMETHODIMP get_resolveExternals(VARIANT_BOOL* value) override;
    STDMETHODIMP put_resolveExternals(VARIANT_BOOL value) override;
    STDMETHODIMP get_preserveWhiteSpace(VARIANT_BOOL* value) override;
    STDMETHODIMP put_preserveWhiteSpace(VARIANT_BOOL value) override;
    STDMETHODIMP put_onreadystatechange(VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP put_ondataavailable(VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP put_ontransformnode(VARIANT) override { return E_NOTIMPL; }

    xmlDocPtr Doc() const { return m_doc; }
    // Keeps a node taken out of the tree until the document goes.
    void Orphan(xmlNodePtr node) { m_orphans.insert(node); }

protected:
    xmlNodePtr Self() override { return reinterpret_cast<xmlNodePtr>(m_doc); }
    DomDocument* OwnerDocument() override { return this; }

private:
    ~DomDocument() override;
    // Replaces the tree by a parsed one; the old tree stays until the document goes.
    BOOL Adopt(xmlDocPtr parsed);

    xmlDocPtr m_doc;
    std::vector<xmlDocPtr> m_retired;
    std::unordered_set<xmlNodePtr> m_orphans;
    VARIANT_BOOL m_async = VARIANT_TRUE;
    VARIANT_BOOL m_validateOnParse = VARIANT_TRUE;
    VARIANT_BOOL m_resolveExternals = VARIANT_TRUE;
    VARIANT_BOOL m_preserveWhiteSpace = VARIANT_FALSE;
};

// A node of a document other than the document node itself.
class DomNode final : public NodeImpl<IXMLDOMNode> {
public:
    DomNode(DomDocument* owner, xmlNodePtr node);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;

protected:
    xmlNodePtr Self() override { return m_node; }
    DomDocument* OwnerDocument() override { return m_owner; }

private:
    ~DomNode() override;
    DomDocument* m_owner;
    xmlNodePtr m_node;
};

extern template class NodeImpl<IXMLDOMNode>;
extern template class NodeImpl<IXMLDOMDocument>;

}  // namespace msxml::detail
