// The XML document wrapper: navigation by child name that keeps the current node when it
// fails, elements, attributes and text, saving, and the COM error of a refused node.
#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "wizard/xml_document.h"

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with a fresh doc that has no
// current node.
class XmlDocumentTest : public testing_support::TempDirTest {
protected:
    // Goes through a real file to compare the serialized text. It also leaves doc.xml as the
    // document's last saved path.
    std::string SavedText() {
        const std::string path = tmp.file("doc.xml");
        EXPECT_TRUE(doc.Save(path.c_str()));
        return testing_support::TempDir::ReadFile(path);
    }
    CXmlDocument doc;
};

TEST_F(XmlDocumentTest, FailedNavigationKeepsTheCurrentNode) {
    ASSERT_TRUE(doc.IsValid());
    EXPECT_FALSE(doc.SelectChild("a")) << "no current node yet";
    EXPECT_FALSE(doc.CreateChild("a"));
    ASSERT_TRUE(doc.GoToDocument());
    ASSERT_TRUE(doc.SelectOrCreateChild("root", 1));
    ASSERT_TRUE(doc.SetAttribute("only", "attribute"));
    ASSERT_TRUE(doc.CreateChild("child"));
    ASSERT_TRUE(doc.SelectChild("child"));
    ASSERT_TRUE(doc.CreateChild("grandchild"));
    // CreateChild leaves the current node alone, while SelectChild moved it into child, so the
    // test goes back to the top to reach root again.
    doc.GoToDocument();
    doc.SelectChild("root");
    ASSERT_TRUE(doc.SetText("words"));  // a text child, skipped by the name search

    struct Case {
        const char* name;
        // From root, "only" is an attribute, "grandchild" lies one level too deep, "child" 2 asks
        // for a second match where one exists, "Child" differs in case, and "#text" is the DOM
        // name of the text node just added.
        int n;
    } misses[] = {{"only", 1}, {"grandchild", 1}, {"child", 2}, {"Child", 1}, {"#text", 1}, {"", 1}};
    for (const Case& c : misses) {
        EXPECT_FALSE(doc.SelectChild(c.name, c.n)) << c.name;
        EXPECT_STREQ(doc.CurrentName(), "root") << c.name;
    }
    // Positions count from 1, so 0 is refused even by the call that may create.
    EXPECT_FALSE(doc.SelectOrCreateChild("missing", 0));
    EXPECT_STREQ(doc.CurrentName(), "root");
}

TEST_F(XmlDocumentTest, EmptyNamesValuesAndTextsWriteNothing) {
    doc.GoToDocument();
    doc.SelectOrCreateChild("e", 1);
    EXPECT_FALSE(doc.SetAttribute("a", ""));
    EXPECT_FALSE(doc.SetAttribute("", "v"));
    EXPECT_FALSE(doc.SetText(""));
    EXPECT_TRUE(doc.SetAttribute("a", "1"));
    EXPECT_TRUE(doc.SetAttribute("a", "2")) << "an attribute of the same name is replaced";
    // The exact match also proves that the three refused calls left no trace.
    EXPECT_EQ(SavedText(), "<e a=\"2\"/>\n");
    EXPECT_STREQ(doc.GetSavedPath(), tmp.file("doc.xml").c_str());
    EXPECT_TRUE(doc.Save("")) << "the last saved path";
    EXPECT_FALSE(doc.Save((tmp.file("no/such/folder") + "/x.xml").c_str())) << "a failing save is FALSE";
}

TEST_F(XmlDocumentTest, ARefusedNodeRaisesAComError) {
    doc.GoToDocument();
    doc.SelectOrCreateChild("root", 1);
    try {
        doc.CreateChild("no spaces allowed");
        FAIL() << "no error raised";
    } catch (const CXmlComError& e) {
        EXPECT_TRUE(FAILED(e.hr));
        EXPECT_TRUE(IsEqualIID(e.iid, IID_IXMLDOMDocument));
    }
    // With root still current, "second" would be a legal child of it and nothing would be thrown.
    doc.GoToDocument();
    EXPECT_THROW(doc.CreateChild("second"), CXmlComError) << "a document has one element";
}

}  // namespace
