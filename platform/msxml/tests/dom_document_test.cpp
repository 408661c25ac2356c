// The document object model as its callers use it: creating the class, building a tree
// of elements, attributes and text, saving it, and the errors of misplaced nodes.
#include <gtest/gtest.h>

#include <string>

#include "msxml/msxml.h"
#include "testing/temp_dir.h"
#include "testing/variant_support.h"

using com::ComPtr;
using testing_support::I4;

namespace {

// Runs the XML DOM through its COM interfaces against a fresh document for each test, and judges
// most trees by the bytes they save. The fixture starts COM and obtains the document, its helpers
// build nodes on that shared document, and Saved writes the tree to a temporary file and reads it
// back. Nodes are created detached and join the tree only when appended or put into an attribute
// map. Strings cross the interface as UTF-16 BSTRs owned by a small wrapper, while the tests
// compare UTF-8.
struct Bstr {
    BSTR b;
    explicit Bstr(const std::string& utf8) : b(com::BstrFromUtf8(utf8.c_str())) {}
    ~Bstr() { SysFreeString(b); }
    // Lends the string without giving it up. A temporary passed as an argument lives until the
    // whole call expression ends, so the callee can read it but must not free it.
    operator BSTR() const { return b; }
};

class DomTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        ComPtr<IUnknown> unknown;
        // COM has to be initialized before this call. The object is requested as IUnknown first,
        // and the document interface is queried only after OleRun has succeeded.
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr,
                                   CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&unknown)),
                  S_OK);
        ASSERT_EQ(OleRun(unknown), S_OK);
        ASSERT_EQ(unknown->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&doc)), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    // The node belongs to doc but has no parent yet. A failure is recorded with EXPECT because
    // ASSERT cannot be used in a function that returns a value, so the caller goes on with
    // whatever pointer came back.
    ComPtr<IXMLDOMNode> Create(DOMNodeType type, const std::string& name) {
        ComPtr<IXMLDOMNode> node;
        EXPECT_EQ(doc->createNode(I4(type), Bstr(name), Bstr(""), &node), S_OK) << name;
        return node;
    }
    ComPtr<IXMLDOMNode> Append(IXMLDOMNode* parent, DOMNodeType type, const std::string& name) {
        ComPtr<IXMLDOMNode> child = Create(type, name);
        EXPECT_EQ(parent->appendChild(child, nullptr), S_OK);
        return child;
    }
    // The value is set while the attribute is still detached; setNamedItem then adds it or
    // replaces one of the same name. A failed ASSERT leaves only this helper, and the calling test
    // continues.
    void SetAttribute(IXMLDOMNode* element, const std::string& name, const std::string& value) {
        ComPtr<IXMLDOMNode> attr = Create(NODE_ATTRIBUTE, name);
        ASSERT_EQ(attr->put_text(Bstr(value)), S_OK);
        ComPtr<IXMLDOMNamedNodeMap> map;
        ASSERT_EQ(element->get_attributes(&map), S_OK);
        ASSERT_EQ(map->setNamedItem(attr, nullptr), S_OK);
    }
    std::string Saved() {
        const std::string path = tmp.file("out.xml");
        Bstr name(path);
        VARIANT dest;
        VariantInit(&dest);
        dest.vt = VT_BSTR;
        // The VARIANT borrows the string that name frees on return. Calling VariantClear on dest
        // would free it a second time.
        dest.bstrVal = name;
        EXPECT_EQ(doc->save(dest), S_OK);
        return testing_support::TempDir::ReadFile(path);
    }
    // A borrowed pointer with no added reference, valid only while doc is held.
    IXMLDOMNode* DocNode() { return doc.Get(); }

    ComPtr<IXMLDOMDocument> doc;
};

TEST_F(DomTest, SavesTheTreeAsUtf8WithoutDeclarationEscapingMarkup) {
    ComPtr<IXMLDOMNode> root = Append(DocNode(), NODE_ELEMENT, "kvdvdauthor");
    SetAttribute(root, "output", "/tmp/A & B <C> \"D\" é/");
    SetAttribute(root, "jumppad", "on");
    ComPtr<IXMLDOMNode> vmg = Append(root, NODE_ELEMENT, "vmg");
    ComPtr<IXMLDOMNode> fppgc = Append(vmg, NODE_ELEMENT, "fppgc");
    ASSERT_EQ(fppgc->put_text(Bstr("jump title 1; & <done>")), S_OK);
    Append(root, NODE_ELEMENT, "vts");

    // The quote is escaped inside the attribute value, é comes out as the two bytes C3 A9, and the
    // childless vts is written as an empty tag. The output ends with a newline.
    EXPECT_EQ(Saved(),
              "<kvdvdauthor output=\"/tmp/A &amp; B &lt;C&gt; &quot;D&quot; \xC3\xA9/\" jumppad=\"on\">"
              "<vmg><fppgc>jump title 1; &amp; &lt;done&gt;</fppgc></vmg><vts/></kvdvdauthor>\n");
}

TEST_F(DomTest, NodesCarryTheModelsNamesTypesAndLiveChildLists) {
    BSTR name = nullptr;
    ASSERT_EQ(DocNode()->get_nodeName(&name), S_OK);
    EXPECT_EQ(com::TakeUtf8(name), "#document");

    ComPtr<IXMLDOMNodeList> children;
    ASSERT_EQ(DocNode()->get_childNodes(&children), S_OK);
    // Starting at -1 keeps a call that writes nothing from passing as an empty list.
    LONG length = -1;
    children->get_length(&length);
    EXPECT_EQ(length, 0);

    ComPtr<IXMLDOMNode> root = Append(DocNode(), NODE_ELEMENT, "root");
    children->get_length(&length);
    EXPECT_EQ(length, 1) << "the list follows the tree";

    ASSERT_EQ(root->put_text(Bstr("hello")), S_OK);
    ComPtr<IXMLDOMNode> text;
    ASSERT_EQ(root->get_firstChild(&text), S_OK);
    DOMNodeType type = NODE_INVALID;
    text->get_nodeType(&type);
    EXPECT_EQ(type, NODE_TEXT);
    text->get_nodeName(&name);
    EXPECT_EQ(com::TakeUtf8(name), "#text");
    text->get_nodeTypeString(&name);
    EXPECT_EQ(com::TakeUtf8(name), "text");

    ComPtr<IXMLDOMNode> parent;
    ASSERT_EQ(root->get_parentNode(&parent), S_OK);
    // Raw pointers are compared, so the parent must be the very interface pointer the test already
    // holds, not a second wrapper around the same node.
    EXPECT_EQ(parent.Get(), DocNode()) << "the document answers for itself";
}

TEST_F(DomTest, SetNamedItemReplacesAnAttributeOfTheSameNameInPlace) {
    ComPtr<IXMLDOMNode> root = Append(DocNode(), NODE_ELEMENT, "e");
    SetAttribute(root, "a", "1");
    SetAttribute(root, "b", "2");
    ComPtr<IXMLDOMNamedNodeMap> map;
    root->get_attributes(&map);
    ComPtr<IXMLDOMNode> oldA;
    ASSERT_EQ(map->getNamedItem(Bstr("a"), &oldA), S_OK);

    SetAttribute(root, "a", "3");
    LONG length = 0;
    map->get_length(&length);
    EXPECT_EQ(length, 2);
    // The order matters here: removing a and appending the new one would save b before a.
    EXPECT_EQ(Saved(), "<e a=\"3\" b=\"2\"/>\n");
    // The replaced attribute stays readable while it is held.
    BSTR text = nullptr;
    ASSERT_EQ(oldA->get_text(&text), S_OK);
    EXPECT_EQ(com::TakeUtf8(text), "1");

    ComPtr<IXMLDOMNode> missing;
    // S_FALSE is a success code, so SUCCEEDED would not reveal the missing name; callers have to
    // test for S_FALSE or a null pointer.
    EXPECT_EQ(map->getNamedItem(Bstr("zz"), &missing), S_FALSE);
    EXPECT_EQ(missing.Get(), nullptr);
}

TEST_F(DomTest, MisplacedNodesAreRefusedAndTheTreeStaysAsItWas) {
    ComPtr<IXMLDOMNode> root = Append(DocNode(), NODE_ELEMENT, "root");
    ComPtr<IXMLDOMNode> child = Append(root, NODE_ELEMENT, "child");
    ComPtr<IXMLDOMNode> attr = Create(NODE_ATTRIBUTE, "a");
    ComPtr<IXMLDOMNode> second = Create(NODE_ELEMENT, "second");
    ComPtr<IXMLDOMNode> bad;

    EXPECT_EQ(root->appendChild(attr, nullptr), E_INVALIDARG) << "an attribute is not a child";
    // Accepting this would make root and child each other's ancestor, a cycle cut off from the
    // document.
    EXPECT_EQ(child->appendChild(root, nullptr), E_INVALIDARG) << "an ancestor cannot move under its descendant";
    EXPECT_EQ(DocNode()->appendChild(second, nullptr), E_FAIL) << "a document has one element";
    EXPECT_EQ(attr->appendChild(second, nullptr), E_INVALIDARG);
    EXPECT_EQ(doc->createNode(I4(NODE_ELEMENT), Bstr("no spaces"), Bstr(""), &bad), E_FAIL);
    EXPECT_EQ(doc->createNode(I4(NODE_ELEMENT), Bstr(""), Bstr(""), &bad), E_FAIL);
    EXPECT_EQ(doc->createNode(I4(NODE_DOCUMENT), Bstr("x"), Bstr(""), &bad), E_INVALIDARG);
    // Both nodes are valid, but child's parent is root, so the refusal depends on the actual
    // parent.
    EXPECT_EQ(second->removeChild(child, nullptr), E_INVALIDARG) << "not its child";
    EXPECT_EQ(Saved(), "<root><child/></root>\n");

    // Methods this platform does not carry say so in their place.
    ComPtr<IXMLDOMNode> clone;
    EXPECT_EQ(root->cloneNode(VARIANT_TRUE, &clone), E_NOTIMPL);
    IXMLDOMElement* element = nullptr;
    EXPECT_EQ(doc->get_documentElement(&element), E_NOTIMPL);
    ComPtr<IXMLDOMNodeList> list;
    EXPECT_EQ(root->selectNodes(Bstr("*"), &list), E_NOTIMPL);
}

TEST_F(DomTest, MovedAndRemovedNodesStayUsableWhileHeld) {
    ComPtr<IXMLDOMNode> root = Append(DocNode(), NODE_ELEMENT, "root");
    ComPtr<IXMLDOMNode> a = Append(root, NODE_ELEMENT, "a");
    ComPtr<IXMLDOMNode> b = Append(root, NODE_ELEMENT, "b");
    // A text node accepts an empty name, whereas an element with one is refused.
    ComPtr<IXMLDOMNode> text = Append(a, NODE_TEXT, "");
    VARIANT x = testing_support::Text("x");
    // The result is kept so that x is cleared before ASSERT_EQ can leave the test.
    const HRESULT put = text->put_nodeValue(x);
    VariantClear(&x);
    ASSERT_EQ(put, S_OK);
    // Replacing a's text orphans the held text node; moving b before a reorders.
    ASSERT_EQ(a->put_text(Bstr("y")), S_OK);
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_UNKNOWN;
    // No reference is added for the VARIANT, so ref must not be cleared; a keeps the node alive
    // during the call.
    ref.punkVal = a.Get();
    ASSERT_EQ(root->insertBefore(b, ref, nullptr), S_OK);
    ComPtr<IXMLDOMNode> removed;
    ASSERT_EQ(root->removeChild(a, &removed), S_OK);
    // Root's children go from a, b to b, a through the insert, then to b alone once a is removed.
    EXPECT_EQ(Saved(), "<root><b/></root>\n");

    BSTR value = nullptr;
    ASSERT_EQ(text->get_text(&value), S_OK);
    EXPECT_EQ(com::TakeUtf8(value), "x");
    ASSERT_EQ(removed->get_xml(&value), S_OK);
    EXPECT_EQ(com::TakeUtf8(value), "<a>y</a>");
    // The document object goes first; the nodes keep it alive.
    doc.Release();
    ASSERT_EQ(removed->get_nodeName(&value), S_OK);
    EXPECT_EQ(com::TakeUtf8(value), "a");
}

TEST_F(DomTest, LoadingNeverReachesOutAndRefusesMalformedText) {
    struct Case {
        const char* name;
        std::string xml;
        VARIANT_BOOL ok;
    };
    const std::string outside = tmp.file("secret.txt");
    testing_support::TempDir::WriteFile(outside, "SECRET");
    std::string bomb = "<!DOCTYPE b [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity repeats the previous one ten times. Entity a has 10 characters, e1 has 100, e2
    // has 1000, and e11 would reach 10 to the 12th, all from a short document.
    for (int i = 1; i < 12; ++i) {
        std::string prev = "&e" + std::to_string(i - 1) + ";";
        // No e0 is declared, so the first level refers to a instead.
        if (i == 1) prev = "&a;";
        bomb += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) bomb += prev;
        bomb += "\">";
    }
    bomb += "]><b>&e11;</b>";
    const Case cases[] = {
        {"plain", "<a x=\"1\"><b>t</b></a>", VARIANT_TRUE},
        {"malformed", "<a><b></a>", VARIANT_FALSE},
        {"empty", "", VARIANT_FALSE},
        {"outside entity", "<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + outside + "\">]><a>&s;</a>", VARIANT_TRUE},
        {"entity bomb", bomb, VARIANT_FALSE},
    };
    for (const Case& c : cases) {
        // Starting from TRUE means a refused document passes only if loadXML itself writes FALSE.
        VARIANT_BOOL ok = VARIANT_TRUE;
        HRESULT hr = doc->loadXML(Bstr(c.xml), &ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(hr, c.ok ? S_OK : S_FALSE) << c.name;
        BSTR text = nullptr;
        // The text is read after refused loads too, so nothing leaked or expanded may remain in
        // the document.
        ASSERT_EQ(DocNode()->get_text(&text), S_OK);
        const std::string content = com::TakeUtf8(text);
        EXPECT_EQ(content.find("SECRET"), std::string::npos) << c.name;
        // Expanding the bomb only as far as e2 would already give 1000 characters and fail this
        // limit.
        EXPECT_LT(content.size(), 1000u) << c.name << ": no entity is blown up";
    }
}

}  // namespace
