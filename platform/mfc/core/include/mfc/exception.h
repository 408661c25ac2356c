#pragma once
// MFC exceptions: thrown as pointers (throw new CFileException...), caught as
// pointers and ended with Delete(). They stay inside MFC-style code: platform
// functions report failures by return values.
#include "mfc/cstring.h"
#include "mfc/object.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    // Frees the exception when it was made with new (the usual case).
    void Delete();
    // Copies a description of the error into the buffer (at most nMaxError - 1
    // characters and a terminator); FALSE when there is none.
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;

    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException() = default;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    CInvalidArgException() = default;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();

// MFC's TRY/CATCH blocks: the caught exception is deleted when the CATCH block
// ends, unless it is thrown on with THROW_LAST().
class AfxExceptionLink {
public:
    explicit AfxExceptionLink(CException* e) : m_e(e) {}
    ~AfxExceptionLink() {
        if (m_e) m_e->Delete();
    }
    void Release() { m_e = nullptr; }
    AfxExceptionLink(const AfxExceptionLink&) = delete;
    AfxExceptionLink& operator=(const AfxExceptionLink&) = delete;

private:
    CException* m_e;
};

#define TRY try
#define CATCH(class_name, e) \
    catch (class_name * e) { \
        AfxExceptionLink afxExceptionLink_(e);
#define AND_CATCH(class_name, e) \
    }                            \
    catch (class_name * e) {     \
        AfxExceptionLink afxExceptionLink_(e);
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) AND_CATCH(CException, e)
#define END_CATCH_ALL END_CATCH
#define THROW(e) throw e
#define THROW_LAST()                 \
    do {                             \
        afxExceptionLink_.Release(); \
        throw;                       \
    } while (0)
