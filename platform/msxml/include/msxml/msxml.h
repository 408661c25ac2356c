/*
 * Declares the binary contract between programs and the XML library: class and interface ids, node
 * type numbers, and abstract interfaces whose slots are called by position. A program creates the
 * document by its class id, fills it with load or loadXML, and walks it through nodes, node lists
 * and attribute maps. The document is itself a node, so the walk starts from the same object.
 * Interfaces handed out carry a reference that the caller must release. Input is limited to 16 *
 * 1024 * 1024 = 16,777,216 bytes.
 */
#pragma once
// The XML document object model: the DOMDocument class and the node, node list and
// attribute map interfaces, each method in its vtable place. Methods this platform
// does not carry answer E_NOTIMPL. Node names are the model's own ("#text",
// "#comment", "#document"...). The class lives in this library: linking it makes
// CoCreateInstance(CLSID_DOMDocument) work without a registry entry.
#include "com/com.h"

// Callers name nothing of the library but reach the class through CoCreateInstance;
// this reference keeps the library among what a program loads, so that its class
// registers.
extern "C" const int g_msxmlLibrary;
// Being static, the pointer exists once in each source file that includes this header, so there is
// no clash when linking. Nothing reads it, and without the used attribute the compiler could drop
// it together with the reference to the library.
[[gnu::used]] static const int* const g_msxmlLibraryAnchor = &g_msxmlLibrary;

// The class id ends its first group in 90, while the interface ids below run from 80 to 83. Ids
// are compared as a whole, so one changed digit makes creation or QueryInterface fail at run time
// with no error from the compiler.
DEFINE_GUID(CLSID_DOMDocument, 0x2933BF90, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
DEFINE_GUID(IID_IXMLDOMNode, 0x2933BF80, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
DEFINE_GUID(IID_IXMLDOMDocument, 0x2933BF81, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
DEFINE_GUID(IID_IXMLDOMNodeList, 0x2933BF82, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
DEFINE_GUID(IID_IXMLDOMNamedNodeMap, 0x2933BF83, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);

// The values 1 to 12 are the node type numbers of the W3C DOM, and 0 is added for no valid type.
// Callers get them as plain numbers from get_nodeType, so they must not be renumbered or
// reordered.
typedef enum tagDOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    // Attributes are nodes too and are handed out as IXMLDOMNode, but they are reached through the
    // attribute map and do not appear among an element's children.
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12
} DOMNodeType;

// Interfaces named by methods this platform does not carry.
interface IXMLDOMDocument;
interface IXMLDOMNodeList;
interface IXMLDOMNamedNodeMap;
// From here on the names stay incomplete types in this header. Pointers to them can be passed
// along, but no method can be called through them.
interface IXMLDOMDocumentType;
interface IXMLDOMImplementation;
interface IXMLDOMElement;
interface IXMLDOMDocumentFragment;
interface IXMLDOMText;
interface IXMLDOMComment;
interface IXMLDOMCDATASection;
interface IXMLDOMProcessingInstruction;
interface IXMLDOMAttribute;
interface IXMLDOMEntityReference;
interface IXMLDOMParseError;

// The slots follow those of IDispatch in exactly this order. Adding, removing or moving a method
// shifts the ones after it, and callers built earlier would then call the wrong function. By COM
// convention a returned BSTR is freed by the caller with SysFreeString, and a returned VARIANT is
// cleared with VariantClear. VARIANT_BOOL results use -1 for true, so compare them with
// VARIANT_FALSE and not with 1.
interface IXMLDOMNode : public IDispatch {
    STDMETHOD(get_nodeName)(BSTR* name) = 0;
    STDMETHOD(get_nodeValue)(VARIANT* value) = 0;
    STDMETHOD(put_nodeValue)(VARIANT value) = 0;
    STDMETHOD(get_nodeType)(DOMNodeType* type) = 0;
    STDMETHOD(get_parentNode)(IXMLDOMNode** parent) = 0;
    STDMETHOD(get_childNodes)(IXMLDOMNodeList** childList) = 0;
    STDMETHOD(get_firstChild)(IXMLDOMNode** firstChild) = 0;
    STDMETHOD(get_lastChild)(IXMLDOMNode** lastChild) = 0;
    STDMETHOD(get_previousSibling)(IXMLDOMNode** previousSibling) = 0;
    STDMETHOD(get_nextSibling)(IXMLDOMNode** nextSibling) = 0;
    STDMETHOD(get_attributes)(IXMLDOMNamedNodeMap** attributeMap) = 0;
    STDMETHOD(insertBefore)(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild) = 0;
    STDMETHOD(replaceChild)(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** outOldChild) = 0;
    STDMETHOD(removeChild)(IXMLDOMNode* childNode, IXMLDOMNode** oldChild) = 0;
    STDMETHOD(appendChild)(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) = 0;
    STDMETHOD(hasChildNodes)(VARIANT_BOOL* hasChild) = 0;
    STDMETHOD(get_ownerDocument)(IXMLDOMDocument** document) = 0;
    STDMETHOD(cloneNode)(VARIANT_BOOL deep, IXMLDOMNode** cloneRoot) = 0;
    STDMETHOD(get_nodeTypeString)(BSTR* nodeType) = 0;
    STDMETHOD(get_text)(BSTR* text) = 0;
    STDMETHOD(put_text)(BSTR text) = 0;
    STDMETHOD(get_specified)(VARIANT_BOOL* isSpecified) = 0;
    STDMETHOD(get_definition)(IXMLDOMNode** definitionNode) = 0;
    STDMETHOD(get_nodeTypedValue)(VARIANT* typedValue) = 0;
    STDMETHOD(put_nodeTypedValue)(VARIANT typedValue) = 0;
    STDMETHOD(get_dataType)(VARIANT* dataTypeName) = 0;
    STDMETHOD(put_dataType)(BSTR dataTypeName) = 0;
    STDMETHOD(get_xml)(BSTR* xmlString) = 0;
    STDMETHOD(transformNode)(IXMLDOMNode* stylesheet, BSTR* xmlString) = 0;
    STDMETHOD(selectNodes)(BSTR queryString, IXMLDOMNodeList** resultList) = 0;
    STDMETHOD(selectSingleNode)(BSTR queryString, IXMLDOMNode** resultNode) = 0;
    STDMETHOD(get_parsed)(VARIANT_BOOL* isParsed) = 0;
    STDMETHOD(get_namespaceURI)(BSTR* namespaceURI) = 0;
    STDMETHOD(get_prefix)(BSTR* prefixString) = 0;
    STDMETHOD(get_baseName)(BSTR* nameString) = 0;
    STDMETHOD(transformNodeToObject)(IXMLDOMNode* stylesheet, VARIANT outputObject) = 0;
};

// The node's slots come first, so a document pointer can be used wherever a node is wanted. A
// change to IXMLDOMNode therefore moves every slot here as well. load and loadXML have two
// results, the HRESULT and isSuccessful, and a caller should look at both before it walks the
// tree.
interface IXMLDOMDocument : public IXMLDOMNode {
    STDMETHOD(get_doctype)(IXMLDOMDocumentType** documentType) = 0;
    STDMETHOD(get_implementation)(IXMLDOMImplementation** impl) = 0;
    STDMETHOD(get_documentElement)(IXMLDOMElement** element) = 0;
    STDMETHOD(putref_documentElement)(IXMLDOMElement* element) = 0;
    STDMETHOD(createElement)(BSTR tagName, IXMLDOMElement** element) = 0;
    STDMETHOD(createDocumentFragment)(IXMLDOMDocumentFragment** fragment) = 0;
    STDMETHOD(createTextNode)(BSTR data, IXMLDOMText** text) = 0;
    STDMETHOD(createComment)(BSTR data, IXMLDOMComment** comment) = 0;
    STDMETHOD(createCDATASection)(BSTR data, IXMLDOMCDATASection** cdata) = 0;
    STDMETHOD(createProcessingInstruction)(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) = 0;
    STDMETHOD(createAttribute)(BSTR name, IXMLDOMAttribute** attribute) = 0;
    STDMETHOD(createEntityReference)(BSTR name, IXMLDOMEntityReference** entityRef) = 0;
    STDMETHOD(getElementsByTagName)(BSTR tagName, IXMLDOMNodeList** resultList) = 0;
    STDMETHOD(createNode)(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) = 0;
    STDMETHOD(nodeFromID)(BSTR idString, IXMLDOMNode** node) = 0;
    STDMETHOD(load)(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) = 0;
    STDMETHOD(get_readyState)(LONG* value) = 0;
    STDMETHOD(get_parseError)(IXMLDOMParseError** errorObj) = 0;
    STDMETHOD(get_url)(BSTR* urlString) = 0;
    STDMETHOD(get_async)(VARIANT_BOOL* isAsync) = 0;
    STDMETHOD(put_async)(VARIANT_BOOL isAsync) = 0;
    STDMETHOD(abort)() = 0;
    STDMETHOD(loadXML)(BSTR xmlString, VARIANT_BOOL* isSuccessful) = 0;
    STDMETHOD(save)(VARIANT destination) = 0;
    STDMETHOD(get_validateOnParse)(VARIANT_BOOL* isValidating) = 0;
    STDMETHOD(put_validateOnParse)(VARIANT_BOOL isValidating) = 0;
    STDMETHOD(get_resolveExternals)(VARIANT_BOOL* isResolving) = 0;
    STDMETHOD(put_resolveExternals)(VARIANT_BOOL isResolving) = 0;
    STDMETHOD(get_preserveWhiteSpace)(VARIANT_BOOL* isPreserving) = 0;
    STDMETHOD(put_preserveWhiteSpace)(VARIANT_BOOL isPreserving) = 0;
    STDMETHOD(put_onreadystatechange)(VARIANT handler) = 0;
    STDMETHOD(put_ondataavailable)(VARIANT handler) = 0;
    STDMETHOD(put_ontransformnode)(VARIANT handler) = 0;
};

// Indexes start at 0, and a position outside the list gives S_FALSE with a null item, which is not
// a failure code: SUCCEEDED alone does not prove that there is a node. nextNode keeps a position
// of its own, which get_item does not move and reset puts back to the start.
interface IXMLDOMNodeList : public IDispatch {
    STDMETHOD(get_item)(LONG index, IXMLDOMNode** listItem) = 0;
    STDMETHOD(get_length)(LONG* listLength) = 0;
    STDMETHOD(nextNode)(IXMLDOMNode** nextItem) = 0;
    STDMETHOD(reset)() = 0;
    STDMETHOD(get__newEnum)(IUnknown** enumerator) = 0;
};

// Some methods share names with the node list, but their slots differ: get_item is the first
// method there and the fourth here, so one interface can't stand in for the other. A name that is
// not found gives S_FALSE and a null item, as an index outside the map does.
interface IXMLDOMNamedNodeMap : public IDispatch {
    STDMETHOD(getNamedItem)(BSTR name, IXMLDOMNode** namedItem) = 0;
    STDMETHOD(setNamedItem)(IXMLDOMNode* newItem, IXMLDOMNode** nameItem) = 0;
    STDMETHOD(removeNamedItem)(BSTR name, IXMLDOMNode** namedItem) = 0;
    STDMETHOD(get_item)(LONG index, IXMLDOMNode** listItem) = 0;
    STDMETHOD(get_length)(LONG* listLength) = 0;
    STDMETHOD(getQualifiedItem)(BSTR baseName, BSTR namespaceURI, IXMLDOMNode** qualifiedItem) = 0;
    STDMETHOD(removeQualifiedItem)(BSTR baseName, BSTR namespaceURI, IXMLDOMNode** qualifiedItem) = 0;
    STDMETHOD(nextNode)(IXMLDOMNode** nextItem) = 0;
    STDMETHOD(reset)() = 0;
    STDMETHOD(get__newEnum)(IUnknown** enumerator) = 0;
};

namespace msxml {
// Documents read by load and loadXML larger than this are refused.
constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;
}  // namespace msxml
