#pragma once
// CXmlDocument: a thin wrapper over the platform's XML document that keeps a current
// node and offers navigation by child name, element creation, attributes, text and
// saving. Names are compared case-sensitively; children whose name begins with '#'
// (text, comments) are skipped. A DOM call that fails inside an operation other than
// Save throws CXmlComError.
#include "mfc/afx.h"
#include "msxml/msxml.h"

struct CXmlComError {
    HRESULT hr;
    IID iid;  // the interface whose method failed
};

class CXmlDocument {
public:
    // Initialises COM on the calling thread and creates the document; a failure leaves
    // the document null (IsValid FALSE).
    CXmlDocument();
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    BOOL IsValid() const { return m_document != nullptr; }

    BOOL GoToDocument();
    BOOL SelectChild(const char* name);
    // The n-th child of that name, counting from 1.
    BOOL SelectChild(const char* name, int n);
    BOOL SelectOrCreateChild(const char* name, BOOL create);
    // Appends an element; the current node does not change.
    BOOL CreateChild(const char* name);
    BOOL SetAttribute(const char* name, const char* value);
    BOOL SetText(const char* text);
    // An empty path saves to the last saved path.
    BOOL Save(const char* path);

    const CString& GetLastError() const { return m_lastError; }
    const CString& GetSavedPath() const { return m_savedPath; }
    // The current node's name ("" without one), for those who look.
    CString CurrentName() const;

private:
    void Check(HRESULT hr, REFIID iid) const;
    BOOL Fail(const char* text);
    IXMLDOMNode* FindChild(const char* name, int n) const;

    IXMLDOMDocument* m_document = nullptr;
    IXMLDOMNode* m_current = nullptr;
    CString m_savedPath;
    CString m_lastError;
};
