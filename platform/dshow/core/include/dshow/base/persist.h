/*
 * Saves and restores settings through two virtual methods, which must read and write the same
 * fields in the same order.
 */
#pragma once
// CPersistStream: IPersistStream for a filter that saves a few settings: a version
// number, then what WriteToStream writes.
#include "dshow/base/combase.h"

// Still abstract: the derived filter supplies the IUnknown methods and GetClassID.
class CPersistStream : public IPersistStream {
public:
    CPersistStream(IUnknown* punk, HRESULT* phr);
    virtual ~CPersistStream();

    STDMETHODIMP IsDirty() override { return m_fDirty ? S_OK : S_FALSE; }
    STDMETHODIMP Load(LPSTREAM pStm) override;
    STDMETHODIMP Save(LPSTREAM pStm, BOOL fClearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    virtual DWORD GetSoftwareVersion() { return 0; }
    // A filter that writes data overrides this with the most bytes WriteToStream can produce.
    virtual int SizeMax() { return 0; }
    virtual HRESULT WriteToStream(IStream* pStream);
    virtual HRESULT ReadFromStream(IStream* pStream);
    HRESULT SetDirty(BOOL fDirty) {
        m_fDirty = fDirty;
        return NOERROR;
    }

protected:
    DWORD mPS_dwFileVersion;
    BOOL m_fDirty;
};

HRESULT WriteInt(IStream* pIStream, int n);
int ReadInt(IStream* pIStream, HRESULT& hr);
