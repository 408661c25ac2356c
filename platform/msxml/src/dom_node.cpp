// IXMLDOMNode over a libxml2 node, shared by the node objects and the document.
#include <libxml/xmlsave.h>

#include "dom_internal.h"

namespace msxml::detail {

namespace {

// Answers the node interface from the fields of a libxml2 node and edits the tree by relinking
// nodes, without freeing them. The method bodies reach their node through Self and their document
// through OwnerDocument, so the same code serves DomNode and DomDocument. Results travel outward
// through ReturnNode and WrapNode, which put an object around a node; arguments travel inward
// through NodeOf, which accepts only objects of the same document. Values are changed through
// SetValue and positions through Insert and Link, and nodes displaced from the tree are handed to
// the document as orphans.
DOMNodeType TypeOf(xmlNodePtr node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
            return NODE_ELEMENT;
        case XML_ATTRIBUTE_NODE:
            return NODE_ATTRIBUTE;
        case XML_TEXT_NODE:
            return NODE_TEXT;
        case XML_CDATA_SECTION_NODE:
            return NODE_CDATA_SECTION;
        case XML_ENTITY_REF_NODE:
            return NODE_ENTITY_REFERENCE;
        case XML_ENTITY_NODE:
        case XML_ENTITY_DECL:
            return NODE_ENTITY;
        case XML_PI_NODE:
            return NODE_PROCESSING_INSTRUCTION;
        case XML_COMMENT_NODE:
            return NODE_COMMENT;
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            return NODE_DOCUMENT;
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DTD_NODE:
            return NODE_DOCUMENT_TYPE;
        case XML_DOCUMENT_FRAG_NODE:
            return NODE_DOCUMENT_FRAGMENT;
        case XML_NOTATION_NODE:
            return NODE_NOTATION;
        default:
            return NODE_INVALID;
    }
}

// Indexed by the type value itself, so the empty entry at 0 keeps the names aligned: NODE_TEXT, 3,
// gives "text". The range test guards the index, as NODE_INVALID and values past NODE_NOTATION
// have no name.
const char* TypeString(DOMNodeType type) {
    static const char* const kNames[] = {"",
                                         "element",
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
    return type >= NODE_ELEMENT && type <= NODE_NOTATION ? kNames[type] : "";
}

// These kinds keep their string in the node's own content field. An attribute doesn't: its value
// is a list of child nodes, which is why callers test for it separately.
bool HoldsText(xmlNodePtr node) {
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE || node->type == XML_COMMENT_NODE ||
           node->type == XML_PI_NODE;
}

// Attributes are left out although libxml2 hangs their value below them as children, so Insert
// can't add nodes to one.
bool CanHaveChildren(xmlNodePtr node) {
    return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE || node->type == XML_DOCUMENT_FRAG_NODE;
}

std::string Content(xmlNodePtr node) {
    // Returns a fresh copy that must go back through xmlFree. For an element it joins the text of
    // all descendants.
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

// Links a detached child under parent, before `before` or at the end. Done by hand:
// libxml2's own linking merges neighbouring text nodes and frees the one it merges,
// which a node object may still hold.
void Link(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before) {
    // The child must already be unlinked, since its old neighbours aren't updated here, and
    // `before`, when given, must be a child of parent. Insert ensures both.
    child->parent = parent;
    if (before) {
        child->next = before;
        child->prev = before->prev;
        // With children A and C, linking B before C sets A.next to B; if C is the first child,
        // parent's children pointer moves to B instead. The last pointer stays, because `before`
        // still follows.
        if (before->prev) before->prev->next = child;
        else parent->children = child;
        // Written last, as the lines above still need the old before->prev.
        before->prev = child;
    } else {
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last) parent->last->next = child;
        else parent->children = child;
        parent->last = child;
    }
}

bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
    for (xmlNodePtr n = node; n; n = n->parent)
        if (n == candidate) return true;
    return false;
}

// Makes the node's text children one text node holding `text`; the old children are
// kept as orphans.
void ReplaceChildrenByText(DomDocument* owner, xmlNodePtr node, const std::string& text) {
    while (xmlNodePtr child = node->children) {
        xmlUnlinkNode(child);
        owner->Orphan(child);
    }
    // xmlUnlinkNode leaves an attribute's child list pointers to the caller.
    node->children = node->last = nullptr;
    // Empty text leaves the node with no children at all, not with an empty text node.
    if (text.empty()) return;
    // The string becomes text content as it stands, with no entity parsing, so an ampersand in it
    // is a plain character and is escaped only when serialised.
    xmlNodePtr t = xmlNewDocText(owner->Doc(), reinterpret_cast<const xmlChar*>(text.c_str()));
    if (t) Link(node, t, nullptr);
}

// Elements and attributes get new children, while text-like nodes are changed in place, so an
// object wrapping such a node sees the new value. Documents, fragments and other kinds give
// E_FAIL.
HRESULT SetValue(DomDocument* owner, xmlNodePtr node, const std::string& text) {
    if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_ELEMENT_NODE) {
        ReplaceChildrenByText(owner, node, text);
        return S_OK;
    }
    if (HoldsText(node)) {
        xmlNodeSetContent(node, reinterpret_cast<const xmlChar*>(text.c_str()));
        return S_OK;
    }
    return E_FAIL;
}

HRESULT ReturnNode(DomDocument* owner, xmlNodePtr node, IXMLDOMNode** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A missing neighbour isn't an error: the caller gets a null pointer and S_FALSE, which
    // SUCCEEDED accepts. Callers must therefore test the pointer or compare with S_OK.
    if (!node) return S_FALSE;
    return WrapNode(owner, node, out);
}

}  // namespace

// Checks the out pointer on behalf of the string getters, which pass theirs straight through. The
// caller owns the BSTR.
HRESULT ReturnBstr(const std::string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = com::BstrFromUtf8(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::string NodeName(xmlNodePtr node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE: {
            std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
            // Rebuilds the qualified name: prefix "x" and name "item" give "x:item". A default
            // namespace has a null prefix, so its elements keep the bare name.
            if (node->ns && node->ns->prefix) return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
            return name;
        }
        case XML_TEXT_NODE:
            return "#text";
        case XML_CDATA_SECTION_NODE:
            return "#cdata-section";
        case XML_COMMENT_NODE:
            return "#comment";
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            return "#document";
        case XML_DOCUMENT_FRAG_NODE:
            return "#document-fragment";
        default:
            // Covers the remaining kinds, such as a processing instruction, whose name is its
            // target.
            return node->name ? reinterpret_cast<const char*>(node->name) : "";
    }
}

std::string NodeText(xmlNodePtr node) { return Content(node); }

std::string NodeXml(xmlNodePtr node) {
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) return std::string();
    if (node->type == XML_DOCUMENT_NODE) {
        // The document goes through a save context because that allows the XML declaration to be
        // left out; the output is UTF-8, which readers assume when there is no declaration.
        xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
        if (save) {
            xmlSaveDoc(save, reinterpret_cast<xmlDocPtr>(node));
            // Closing flushes the context into the buffer, so it must come before the content is
            // read below.
            xmlSaveClose(save);
        }
    } else {
        // Level 0 and format 0 add no indentation, so the output has only the white space that is
        // in the tree.
        xmlNodeDump(buffer, node->doc, node, 0, 0);
    }
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    // An attribute dumps with the blank that separates it inside its element.
    if (node->type == XML_ATTRIBUTE_NODE && !out.empty() && out[0] == ' ') out.erase(0, 1);
    return out;
}

xmlNodePtr NodeOf(DomDocument* owner, IUnknown* object) {
    if (!object) return nullptr;
    IDomNodeAccess* access = nullptr;
    if (FAILED(object->QueryInterface(IID_IDomNodeAccess, reinterpret_cast<void**>(&access))) || !access)
        return nullptr;
    // The node is returned without a reference of its own and is valid as long as the document
    // lives. Matching owners doesn't prove that the node is in the current tree: objects from
    // before a reload have the same owner, which is why Insert also compares doc.
    xmlNodePtr node = access->Owner() == owner ? access->Node() : nullptr;
    access->Release();
    return node;
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_nodeName(BSTR* name) {
    return ReturnBstr(NodeName(Self()), name);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_nodeValue(VARIANT* value) {
    if (!value) return E_POINTER;
    // Initialised without clearing, since an out parameter may hold garbage on entry.
    VariantInit(value);
    xmlNodePtr node = Self();
    if (node->type == XML_ATTRIBUTE_NODE || HoldsText(node)) {
        value->vt = VT_BSTR;
        value->bstrVal = com::BstrFromUtf8(Content(node).c_str());
        return S_OK;
    }
    // Elements, documents and fragments have no value in the DOM; they give VT_NULL with S_FALSE.
    value->vt = VT_NULL;
    return S_FALSE;
}

template <class I>
STDMETHODIMP NodeImpl<I>::put_nodeValue(VARIANT value) {
    xmlNodePtr node = Self();
    // Elements are refused here, though put_text accepts them.
    if (node->type != XML_ATTRIBUTE_NODE && !HoldsText(node)) return E_FAIL;
    VARIANT text;
    VariantInit(&text);
    // Lets callers pass other types: an integer 12 is stored as "12". The converted string belongs
    // to the local variant, hence the VariantClear after its use.
    HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    hr = SetValue(OwnerDocument(), node, com::Utf8FromBstr(text.bstrVal));
    VariantClear(&text);
    return hr;
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_nodeType(DOMNodeType* type) {
    if (!type) return E_POINTER;
    *type = TypeOf(Self());
    return S_OK;
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_parentNode(IXMLDOMNode** parent) {
    xmlNodePtr node = Self();
    // Attributes and the document have no parent in this model.
    bool none = node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE;
    // For a top-level node of the current tree the parent is the document node, which WrapNode
    // turns into the document object itself. A detached node has no parent and gives S_FALSE.
    return ReturnNode(OwnerDocument(), none ? nullptr : node->parent, parent);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_childNodes(IXMLDOMNodeList** childList) {
    if (!childList) return E_POINTER;
    return NewChildList(OwnerDocument(), Self(), childList);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_firstChild(IXMLDOMNode** child) {
    xmlNodePtr node = Self();
    // An attribute's value hangs below it as child nodes in libxml2; they aren't handed out here,
    // and get_nodeValue gives the text instead.
    return ReturnNode(OwnerDocument(), node->type == XML_ATTRIBUTE_NODE ? nullptr : node->children, child);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_lastChild(IXMLDOMNode** child) {
    xmlNodePtr node = Self();
    return ReturnNode(OwnerDocument(), node->type == XML_ATTRIBUTE_NODE ? nullptr : node->last, child);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_previousSibling(IXMLDOMNode** sibling) {
    xmlNodePtr node = Self();
    // In libxml2 an attribute's prev and next lead to the other attributes of its element, which
    // aren't siblings in the DOM.
    return ReturnNode(OwnerDocument(), node->type == XML_ATTRIBUTE_NODE ? nullptr : node->prev, sibling);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_nextSibling(IXMLDOMNode** sibling) {
    xmlNodePtr node = Self();
    return ReturnNode(OwnerDocument(), node->type == XML_ATTRIBUTE_NODE ? nullptr : node->next, sibling);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_attributes(IXMLDOMNamedNodeMap** attributeMap) {
    if (!attributeMap) return E_POINTER;
    *attributeMap = nullptr;
    if (Self()->type != XML_ELEMENT_NODE) return S_FALSE;
    return NewAttributeMap(OwnerDocument(), Self(), attributeMap);
}

template <class I>
HRESULT NodeImpl<I>::Insert(IXMLDOMNode* newChild, xmlNodePtr before, IXMLDOMNode** outNewChild) {
    if (outNewChild) *outNewChild = nullptr;
    xmlNodePtr parent = Self();
    xmlNodePtr child = NodeOf(OwnerDocument(), newChild);
    // The doc comparison rejects a node from a tree that load or loadXML has since replaced;
    // linking it in would mix nodes of two trees with separate lifetimes.
    if (!child || !CanHaveChildren(parent) || child->doc != parent->doc) return E_INVALIDARG;
    if (child->type == XML_ATTRIBUTE_NODE || child->type == XML_DOCUMENT_NODE) return E_INVALIDARG;
    // Putting a node under itself or one of its descendants would close a loop in the parent
    // chain, and walks up the tree would not end.
    if (IsAncestorOrSelf(child, parent)) return E_INVALIDARG;
    // The reference must be a direct child of this node. It can't be the moved node either, as
    // unlinking that would lose the position.
    if (before && (before->parent != parent || before == child)) return E_INVALIDARG;
    if (parent->type == XML_DOCUMENT_NODE && child->type == XML_ELEMENT_NODE) {
        xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(parent));
        // The root itself is let through so that it can be moved, for example behind a top-level
        // comment.
        if (root && root != child) return E_FAIL;  // a document has one element
    }
    if (child->type == XML_DOCUMENT_FRAG_NODE) {
        // A fragment hands over its children and stays empty.
        while (xmlNodePtr c = child->children) {
            // Unlinking moves the fragment's children pointer on to the next node, which ends the
            // loop. Each child is linked before the same reference, so order is kept: x and y
            // inserted before c give x, y, c.
            xmlUnlinkNode(c);
            Link(parent, c, before);
        }
    } else {
        // A node already in place is moved, not copied. It needs no removal from the orphan set,
        // because the document's destructor skips orphans that have a parent.
        if (child->parent || child->prev || child->next) xmlUnlinkNode(child);
        Link(parent, child, before);
    }
    if (outNewChild) {
        // The caller gets back the pointer it passed in, with a reference of its own to release.
        newChild->AddRef();
        *outNewChild = newChild;
    }
    return S_OK;
}

template <class I>
STDMETHODIMP NodeImpl<I>::insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild) {
    xmlNodePtr before = nullptr;
    if (refChild.vt == VT_UNKNOWN || refChild.vt == VT_DISPATCH) {
        IUnknown* ref = refChild.vt == VT_UNKNOWN ? refChild.punkVal : refChild.pdispVal;
        if (ref) {
            before = NodeOf(OwnerDocument(), ref);
            // A reference that isn't a node of this document is an error and not a request to
            // append; only an empty or null variant, or a null pointer, means the end.
            if (!before) return E_INVALIDARG;
        }
    } else if (refChild.vt != VT_EMPTY && refChild.vt != VT_NULL) {
        return E_INVALIDARG;
    }
    return Insert(newChild, before, outNewChild);
}

template <class I>
STDMETHODIMP NodeImpl<I>::appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) {
    return Insert(newChild, nullptr, outNewChild);
}

template <class I>
STDMETHODIMP NodeImpl<I>::removeChild(IXMLDOMNode* childNode, IXMLDOMNode** oldChild) {
    if (oldChild) *oldChild = nullptr;
    xmlNodePtr child = NodeOf(OwnerDocument(), childNode);
    // An attribute's parent is its element too, so without the type test an attribute would pass
    // as a child.
    if (!child || child->type == XML_ATTRIBUTE_NODE || child->parent != Self()) return E_INVALIDARG;
    xmlUnlinkNode(child);
    // Once unlinked, the node belongs to no tree, and the document must free it. The orphans are a
    // set, so removing the same node several times records it once.
    OwnerDocument()->Orphan(child);
    if (oldChild) {
        childNode->AddRef();
        *oldChild = childNode;
    }
    return S_OK;
}

template <class I>
STDMETHODIMP NodeImpl<I>::hasChildNodes(VARIANT_BOOL* hasChild) {
    if (!hasChild) return E_POINTER;
    *hasChild = Self()->children ? VARIANT_TRUE : VARIANT_FALSE;
    // The answer is given twice, in the flag and in the result: S_FALSE means no children, not
    // failure.
    return *hasChild ? S_OK : S_FALSE;
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_ownerDocument(IXMLDOMDocument** document) {
    if (!document) return E_POINTER;
    *document = nullptr;
    // The document has no owner, not even itself, and gives null with S_FALSE.
    if (Self()->type == XML_DOCUMENT_NODE) return S_FALSE;
    return OwnerDocument()->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(document));
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_nodeTypeString(BSTR* nodeType) {
    return ReturnBstr(TypeString(TypeOf(Self())), nodeType);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_text(BSTR* text) {
    return ReturnBstr(NodeText(Self()), text);
}

template <class I>
STDMETHODIMP NodeImpl<I>::put_text(BSTR text) {
    // On an element this replaces the whole content: setting "x" on <a><b/>t</a> leaves <a>x</a>,
    // with b and the old text kept as orphans.
    return SetValue(OwnerDocument(), Self(), com::Utf8FromBstr(text));
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_specified(VARIANT_BOOL* isSpecified) {
    if (!isSpecified) return E_POINTER;
    *isSpecified = VARIANT_TRUE;
    return S_OK;
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_xml(BSTR* xmlString) {
    return ReturnBstr(NodeXml(Self()), xmlString);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_parsed(VARIANT_BOOL* isParsed) {
    if (!isParsed) return E_POINTER;
    *isParsed = VARIANT_TRUE;
    return S_OK;
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_namespaceURI(BSTR* namespaceURI) {
    xmlNodePtr node = Self();
    // The kind is tested before ns is read, because libxml2's document and DTD structures share
    // only their leading fields with a node and hold something else at that place.
    bool named = node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE;
    return ReturnBstr(named && node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "",
                      namespaceURI);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_prefix(BSTR* prefixString) {
    xmlNodePtr node = Self();
    bool named = node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE;
    return ReturnBstr(named && node->ns && node->ns->prefix ? reinterpret_cast<const char*>(node->ns->prefix) : "",
                      prefixString);
}

template <class I>
STDMETHODIMP NodeImpl<I>::get_baseName(BSTR* nameString) {
    xmlNodePtr node = Self();
    // The local name without its prefix: "item" where get_nodeName gives "x:item". Text and
    // comment nodes give an empty string, although libxml2 stores internal names for them.
    bool named = node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE || node->type == XML_PI_NODE ||
                 node->type == XML_ENTITY_REF_NODE;
    return ReturnBstr(named && node->name ? reinterpret_cast<const char*>(node->name) : "", nameString);
}

// The method bodies exist only in this source file and the header declares these instantiations
// extern, so a further interface type needs its own line here or its methods won't link.
template class NodeImpl<IXMLDOMNode>;
template class NodeImpl<IXMLDOMDocument>;

// ---------------------------------------------------------------------------------

DomNode::DomNode(DomDocument* owner, xmlNodePtr node) : m_owner(owner), m_node(node) { m_owner->AddRef(); }

// This may be the document's last reference, and then the tree goes with it, so m_node must not be
// used after this call.
DomNode::~DomNode() { m_owner->Release(); }

STDMETHODIMP DomNode::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // Elements, text and attributes alike offer just the general node interface; asking for
    // IXMLDOMElement, say, gives E_NOINTERFACE.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IXMLDOMNode) {
        *ppv = static_cast<IXMLDOMNode*>(this);
    } else if (riid == IID_IDomNodeAccess) {
        *ppv = static_cast<IDomNodeAccess*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT WrapNode(DomDocument* owner, xmlNodePtr node, IXMLDOMNode** out) {
    if (!out) return E_POINTER;
    // The document node is represented by the document object, so it keeps one identity. Other
    // nodes get a new object on each call, so two pointers to one node can differ. The new object
    // starts with a count of 1, which is the caller's reference.
    if (node == reinterpret_cast<xmlNodePtr>(owner->Doc()))
        return owner->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(out));
    *out = new DomNode(owner, node);
    return S_OK;
}

}  // namespace msxml::detail
