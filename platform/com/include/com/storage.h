/*
 * Declares the flags, structures and abstract interfaces through which code reads, writes and
 * positions a byte stream and through which an object saves itself to one. IStream adds
 * positioning, sizing, copying and cloning to the sequential access it inherits, and
 * IPersistStream adds loading and saving to the class ID that IPersist reports. A stored object is
 * a class ID followed by its own data: WriteClassStm then Save on the way out, ReadClassStm then
 * Load on the way back. Both sides must keep that order, because the calls advance the same
 * stream.
 */
#pragma once
// Streams and persistence: ISequentialStream, IStream over memory and files,
// IPersist and IPersistStream.
#include "com/unknown.h"

#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
// The sharing modes are values of one field, not separate bits: 0x30 is also 0x10 | 0x20, so a
// mode is compared after masking with 0x70.
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_CREATE 0x00001000L
// Zero, like STGM_READ and STGM_DIRECT, so it cannot be tested with &; it means that STGM_CREATE
// is absent.
#define STGM_FAILIFTHERE 0x00000000L
#define STGM_DIRECT 0x00000000L
#define STGM_TRANSACTED 0x00010000L

typedef enum tagSTREAM_SEEK { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 } STREAM_SEEK;
typedef enum tagSTGTY { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 } STGTY;
typedef enum tagSTATFLAG { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1, STATFLAG_NOOPEN = 2 } STATFLAG;
typedef enum tagSTGC { STGC_DEFAULT = 0, STGC_OVERWRITE = 1, STGC_ONLYIFCURRENT = 2 } STGC;
typedef enum tagLOCKTYPE { LOCK_WRITE = 1, LOCK_EXCLUSIVE = 2, LOCK_ONLYONCE = 4 } LOCKTYPE;

typedef struct tagSTATSTG {
    // Stat fills this with task memory that the caller frees with CoTaskMemFree; STATFLAG_NONAME
    // asks for it to be left out.
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
} STATSTG;

DEFINE_GUID(IID_ISequentialStream, 0x0c733a30, 0x2a1c, 0x11ce, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d);
DEFINE_GUID(IID_IStream, 0x0000000C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersist, 0x0000010C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersistStream, 0x00000109, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

interface ISequentialStream : public IUnknown {
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

interface IStream : public ISequentialStream {
    STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
    STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) = 0;
    STDMETHOD(CopyTo)(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) = 0;
    STDMETHOD(Commit)(DWORD grfCommitFlags) = 0;
    STDMETHOD(Revert)() = 0;
    STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
    STDMETHOD(Clone)(IStream** ppstm) = 0;
};
typedef IStream* LPSTREAM;

interface IPersist : public IUnknown {
    STDMETHOD(GetClassID)(CLSID* pClassID) = 0;
};

// IsDirty answers S_OK for changed and S_FALSE for unchanged, both success codes, so SUCCEEDED
// cannot tell them apart.
interface IPersistStream : public IPersist {
    STDMETHOD(IsDirty)() = 0;
    STDMETHOD(Load)(IStream* pStm) = 0;
    STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) = 0;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pcbSize) = 0;
};
typedef IPersistStream* LPPERSISTSTREAM;

extern "C" {
// A growable stream in memory. hGlobal must be NULL (the stream owns its memory);
// fDeleteOnRelease is accepted and has no further meaning here.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);
// A stream over a file: STGM_READ opens an existing file, STGM_WRITE/READWRITE with
// STGM_CREATE creates or truncates it.
HRESULT SHCreateStreamOnFileA(LPCSTR pszFile, DWORD grfMode, IStream** ppstm);
// Class ID written before an object's data by OleSaveToStream-style code.
HRESULT WriteClassStm(IStream* pStm, REFCLSID rclsid);
HRESULT ReadClassStm(IStream* pStm, CLSID* pclsid);
}
#define SHCreateStreamOnFile SHCreateStreamOnFileA
