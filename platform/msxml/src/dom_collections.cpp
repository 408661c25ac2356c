// Node lists (a node's live children, or a snapshot) and an element's attribute map.
#include "dom_internal.h"

namespace msxml::detail {

namespace {

// Reference counting and IDispatch for the collection objects; each holds its document.
template <class Interface>
class Collection : public DispatchStub<Interface> {
public:
    // The reference on the document keeps the tree alive while a collection points into it, even
    // after the program has released its own document pointer. The destructor gives it back.
    explicit Collection(DomDocument* owner) : m_owner(owner) { m_owner->AddRef(); }

    // All three ids lead to the same pointer, since Interface derives from IDispatch and that from
    // IUnknown in a single line.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == OwnIid()) {
            *ppv = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because m_refs is gone once the object has deleted itself.
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    STDMETHODIMP get__newEnum(IUnknown**) override { return E_NOTIMPL; }

protected:
    // Protected, so that code outside can end a collection only through Release.
    virtual ~Collection() { m_owner->Release(); }
    virtual REFIID OwnIid() const = 0;
    // Called with indexes of 0 or more only, as Item filters out negative ones. The
    // implementations depend on that: a walk over a linked list would answer -1 with the first
    // node. Null means past the end.
    virtual xmlNodePtr At(LONG index) = 0;
    virtual LONG Count() = 0;

    HRESULT Item(LONG index, IXMLDOMNode** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        xmlNodePtr node = index >= 0 ? At(index) : nullptr;
        if (!node) return S_FALSE;
        return WrapNode(m_owner, node, out);
    }
    // The cursor moves only when a node was delivered. With two children it goes 0, 1, 2 and then
    // stays at 2 while the calls answer S_FALSE; if a third child is appended to a live list, the
    // next call finds it.
    HRESULT Next(IXMLDOMNode** out) {
        HRESULT hr = Item(m_cursor, out);
        if (hr == S_OK) ++m_cursor;
        return hr;
    }
    HRESULT Length(LONG* out) {
        if (!out) return E_POINTER;
        *out = Count();
        return S_OK;
    }

    DomDocument* m_owner;
    LONG m_cursor = 0;

private:
    // Starts at 1 for the creator, so the New functions below hand the object out without another
    // AddRef.
    LONG m_refs = 1;
};

class NodeList : public Collection<IXMLDOMNodeList> {
public:
    using Collection::Collection;
    STDMETHODIMP get_item(LONG index, IXMLDOMNode** item) override { return Item(index, item); }
    STDMETHODIMP get_length(LONG* length) override { return Length(length); }
    STDMETHODIMP nextNode(IXMLDOMNode** item) override { return Next(item); }
    STDMETHODIMP reset() override {
        m_cursor = 0;
        return S_OK;
    }

protected:
    REFIID OwnIid() const override { return IID_IXMLDOMNodeList; }
};

// The children of a node as they are at each call.
class ChildList : public NodeList {
public:
    ChildList(DomDocument* owner, xmlNodePtr parent) : NodeList(owner), m_parent(parent) {}

protected:
    // In libxml2 an attribute's value hangs below it as child nodes. They are hidden here, so an
    // attribute has an empty child list.
    xmlNodePtr First() const { return m_parent->type == XML_ATTRIBUTE_NODE ? nullptr : m_parent->children; }
    // Walks from the first child on each call: index 2 takes two steps, and a list that is too
    // short ends in null. Reading a long list by index therefore costs more with each position.
    xmlNodePtr At(LONG index) override {
        xmlNodePtr n = First();
        while (n && index-- > 0) n = n->next;
        return n;
    }
    LONG Count() override {
        LONG count = 0;
        for (xmlNodePtr n = First(); n; n = n->next) ++count;
        return count;
    }

private:
    // A plain pointer into the tree; the reference that stands behind it is the one on the
    // document.
    xmlNodePtr m_parent;
};

// Holds the nodes picked when it was made. Later changes to the tree alter neither its length nor
// its order.
class SnapshotList : public NodeList {
public:
    SnapshotList(DomDocument* owner, std::vector<xmlNodePtr> nodes) : NodeList(owner), m_nodes(std::move(nodes)) {}

protected:
    xmlNodePtr At(LONG index) override {
        return static_cast<size_t>(index) < m_nodes.size() ? m_nodes[static_cast<size_t>(index)] : nullptr;
    }
    LONG Count() override { return static_cast<LONG>(m_nodes.size()); }

private:
    std::vector<xmlNodePtr> m_nodes;
};

// Works directly on the element's linked list of attributes, so changes show at once, and an index
// means the position in that list.
class AttributeMap : public Collection<IXMLDOMNamedNodeMap> {
public:
    AttributeMap(DomDocument* owner, xmlNodePtr element) : Collection(owner), m_element(element) {}

    STDMETHODIMP getNamedItem(BSTR name, IXMLDOMNode** item) override {
        if (!item) return E_POINTER;
        *item = nullptr;
        xmlAttrPtr attr = Find(com::Utf8FromBstr(name));
        if (!attr) return S_FALSE;
        return WrapNode(m_owner, reinterpret_cast<xmlNodePtr>(attr), item);
    }

    // Checks everything before it touches the tree, so a refused attribute leaves the element as
    // it was. One that already belongs to this element is accepted without relinking.
    STDMETHODIMP setNamedItem(IXMLDOMNode* newItem, IXMLDOMNode** nameItem) override {
        if (nameItem) *nameItem = nullptr;
        // The attribute must come from the same document; a null result from NodeOf is refused
        // along with other kinds of node.
        xmlNodePtr node = NodeOf(m_owner, newItem);
        if (!node || node->type != XML_ATTRIBUTE_NODE || node->doc != m_element->doc) return E_INVALIDARG;
        xmlAttrPtr attr = reinterpret_cast<xmlAttrPtr>(node);
        if (attr->parent && attr->parent != m_element) return E_FAIL;  // in use by another element
        if (attr->parent != m_element) {
            // The new attribute takes the place of one of the same name, if any.
            xmlAttrPtr old = Find(NodeName(node));
            if (old) {
                // The new attribute takes over both neighbours and so keeps the old one's
                // position. With a, b, c and a new b, a and c are linked to the new one; if the
                // old one was first, the element's head pointer changes instead.
                attr->prev = old->prev;
                attr->next = old->next;
                if (old->prev) old->prev->next = attr;
                else m_element->properties = attr;
                if (old->next) old->next->prev = attr;
                // All links of the replaced attribute are cut before the document takes charge of
                // it, so it no longer leads back into this element.
                old->prev = old->next = nullptr;
                old->parent = nullptr;
                m_owner->Orphan(reinterpret_cast<xmlNodePtr>(old));
            } else {
                attr->prev = nullptr;
                attr->next = nullptr;
                // Without a namesake the attribute goes to the end, which leaves the indexes of
                // the others unchanged.
                xmlAttrPtr last = m_element->properties;
                while (last && last->next) last = last->next;
                if (last) {
                    last->next = attr;
                    attr->prev = last;
                } else {
                    m_element->properties = attr;
                }
            }
            // Marks the attribute as in use; offering it to another element from now on gives
            // E_FAIL.
            attr->parent = m_element;
        }
        // The caller gets back the item passed in, with a reference of its own, and not the
        // attribute that was replaced.
        if (nameItem) {
            newItem->AddRef();
            *nameItem = newItem;
        }
        return S_OK;
    }

    STDMETHODIMP removeNamedItem(BSTR name, IXMLDOMNode** item) override {
        if (item) *item = nullptr;
        xmlAttrPtr attr = Find(com::Utf8FromBstr(name));
        if (!attr) return S_FALSE;
        xmlNodePtr node = reinterpret_cast<xmlNodePtr>(attr);
        // Unlinked first and then given to the document, not freed, because the node is still
        // wrapped and returned below. A caller that passes no item just gets S_OK.
        xmlUnlinkNode(node);
        m_owner->Orphan(node);
        return item ? WrapNode(m_owner, node, item) : S_OK;
    }

    STDMETHODIMP get_item(LONG index, IXMLDOMNode** item) override { return Item(index, item); }
    STDMETHODIMP get_length(LONG* length) override { return Length(length); }
    STDMETHODIMP getQualifiedItem(BSTR, BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
    STDMETHODIMP removeQualifiedItem(BSTR, BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
    STDMETHODIMP nextNode(IXMLDOMNode** item) override { return Next(item); }
    STDMETHODIMP reset() override {
        m_cursor = 0;
        return S_OK;
    }

protected:
    REFIID OwnIid() const override { return IID_IXMLDOMNamedNodeMap; }
    xmlNodePtr At(LONG index) override {
        // libxml2 gives xmlAttr and xmlNode the same leading fields, which is what makes the cast
        // on return work.
        xmlAttrPtr a = m_element->properties;
        while (a && index-- > 0) a = a->next;
        return reinterpret_cast<xmlNodePtr>(a);
    }
    LONG Count() override {
        LONG count = 0;
        for (xmlAttrPtr a = m_element->properties; a; a = a->next) ++count;
        return count;
    }

private:
    // Compares the full node name as UTF-8, case included, and walks the list on each call.
    xmlAttrPtr Find(const std::string& name) {
        for (xmlAttrPtr a = m_element->properties; a; a = a->next)
            if (NodeName(reinterpret_cast<xmlNodePtr>(a)) == name) return a;
        return nullptr;
    }

    xmlNodePtr m_element;
};

}  // namespace

// The list comes with one reference, which belongs to the caller. out is written without a check,
// so it must not be null.
HRESULT NewChildList(DomDocument* owner, xmlNodePtr parent, IXMLDOMNodeList** out) {
    *out = new ChildList(owner, parent);
    return S_OK;
}

// The vector is moved into the list, so no node pointers are copied on the way.
HRESULT NewSnapshotList(DomDocument* owner, std::vector<xmlNodePtr> nodes, IXMLDOMNodeList** out) {
    *out = new SnapshotList(owner, std::move(nodes));
    return S_OK;
}

// The node must be an element, because the map reads its properties field.
HRESULT NewAttributeMap(DomDocument* owner, xmlNodePtr element, IXMLDOMNamedNodeMap** out) {
    *out = new AttributeMap(owner, element);
    return S_OK;
}

}  // namespace msxml::detail
