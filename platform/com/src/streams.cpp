// IStream over memory and over files.
// The COM headers come first: <fcntl.h> defines LOCK_WRITE and friends as macros.
#include "com/com.h"
#include "win32/text.h"
#include "unknown_impl.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The seek arithmetic shared by both streams: the new position, or false when it would
// fall before the start.
bool NewPosition(LONGLONG current, LONGLONG size, LARGE_INTEGER move, DWORD origin, LONGLONG* result) {
    LONGLONG base = 0;
    switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = current;
            break;
        case STREAM_SEEK_END:
            base = size;
            break;
        default:
            return false;
    }
    LONGLONG pos;
    // The builtin catches overflow of the 64-bit sum. From position 10, a relative move of -4
    // gives 6 and one of -11 fails.
    if (__builtin_add_overflow(base, move.QuadPart, &pos) || pos < 0) return false;
    *result = pos;
    return true;
}

// Holds what both streams share: the interface lookup, the copy loop built on the virtual Read,
// and the answers to transaction and locking calls. Derived classes supply the bytes, the position
// and the remaining methods.
class StreamBase : public com::detail::RefCounted<IStream> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) ||
            IsEqualIID(riid, IID_IStream)) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Copies at most cb bytes from the current position, moving that position along. No lock is
    // held between Read and Write, so a memory stream can be copied to its own clone without
    // deadlock.
    STDMETHODIMP CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                        ULARGE_INTEGER* pcbWritten) override {
        if (!pstm) return STG_E_INVALIDPOINTER;
        ULONGLONG remaining = cb.QuadPart, read = 0, written = 0;
        BYTE buffer[16384];
        HRESULT hr = S_OK;
        while (remaining > 0) {
            // 40000 bytes go as 16384, 16384 and 7232.
            ULONG chunk = static_cast<ULONG>(remaining < sizeof buffer ? remaining : sizeof buffer);
            ULONG got = 0;
            hr = Read(buffer, chunk, &got);
            // A read of nothing is the end of the stream; asking for more than there is succeeds
            // with a smaller count.
            if (FAILED(hr) || got == 0) break;
            read += got;
            ULONG put = 0;
            hr = pstm->Write(buffer, got, &put);
            // Added before the check, so that a write that fails partway still reports what it
            // stored.
            written += put;
            if (FAILED(hr)) break;
            remaining -= got;
        }
        if (pcbRead) pcbRead->QuadPart = read;
        if (pcbWritten) pcbWritten->QuadPart = written;
        // The read that meets the end can leave S_FALSE in hr, which becomes S_OK here.
        return FAILED(hr) ? hr : S_OK;
    }
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
};

// Memory streams share their bytes with their clones, each clone with its own position.
struct SharedBytes {
    // Taken by Read, Write, Seek, SetSize and Stat, since a resize may move the storage while
    // another clone uses it.
    std::mutex lock;
    std::vector<BYTE> bytes;
};

class MemoryStream : public StreamBase {
public:
    explicit MemoryStream(std::shared_ptr<SharedBytes> data, LONGLONG pos = 0) : data_(std::move(data)), pos_(pos) {}

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(data_->lock);
        LONGLONG size = static_cast<LONGLONG>(data_->bytes.size());
        ULONG n = 0;
        // With 10 bytes held and the position at 8, a request for 5 gives 2. A position at or past
        // the end leaves n at 0.
        if (pos_ < size) n = static_cast<ULONG>(std::min<LONGLONG>(cb, size - pos_));
        if (n) std::memcpy(pv, data_->bytes.data() + pos_, n);
        pos_ += n;
        if (pcbRead) *pcbRead = n;
        return n == cb ? S_OK : S_FALSE;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(data_->lock);
        size_t end = static_cast<size_t>(pos_) + cb;
        if (end > data_->bytes.size()) {
            try {
                // Growing zero-fills the new bytes, so a write at 8 into 5 bytes leaves bytes 5 to
                // 7 zero.
                data_->bytes.resize(end);
            } catch (...) {
                if (pcbWritten) *pcbWritten = 0;
                return STG_E_MEDIUMFULL;
            }
        }
        if (cb) std::memcpy(data_->bytes.data() + pos_, pv, cb);
        pos_ += cb;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
        std::lock_guard<std::mutex> guard(data_->lock);
        LONGLONG pos;
        if (!NewPosition(pos_, static_cast<LONGLONG>(data_->bytes.size()), move, origin, &pos)) return STG_E_SEEKERROR;
        if (pos > 0x7FFFFFFFLL) return STG_E_SEEKERROR;  // memory streams stay below 2 GiB
        pos_ = pos;
        if (newPos) newPos->QuadPart = static_cast<ULONGLONG>(pos_);
        return S_OK;
    }
    // Positions are left alone, in this stream and its clones: after a shrink they may lie past
    // the end, where Read gives nothing and Write fills the gap with zeros.
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
        if (size.QuadPart > 0x7FFFFFFFULL) return STG_E_MEDIUMFULL;
        std::lock_guard<std::mutex> guard(data_->lock);
        try {
            data_->bytes.resize(static_cast<size_t>(size.QuadPart));
        } catch (...) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }
    STDMETHODIMP Stat(STATSTG* st, DWORD) override {
        if (!st) return STG_E_INVALIDPOINTER;
        // Clearing first leaves the name null; a memory stream has none, whatever the flags say.
        std::memset(st, 0, sizeof *st);
        std::lock_guard<std::mutex> guard(data_->lock);
        st->type = STGTY_STREAM;
        st->cbSize.QuadPart = data_->bytes.size();
        st->grfMode = STGM_READWRITE;
        return S_OK;
    }
    // The new stream starts at this one's position and then moves on its own; a write through
    // either shows in both.
    STDMETHODIMP Clone(IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = new MemoryStream(data_, pos_);
        return S_OK;
    }

private:
    std::shared_ptr<SharedBytes> data_;
    LONGLONG pos_;
};

// Owns the descriptor from construction to the close in the destructor. The position is the
// kernel's file offset, so Read and Write move it with no bookkeeping here.
class FileStream : public StreamBase {
public:
    FileStream(int fd, DWORD mode, std::string path) : fd_(fd), mode_(mode), path_(std::move(path)) {}
    ~FileStream() override { ::close(fd_); }

    // Loops until cb bytes have come or the file ends, because ::read may return fewer than asked.
    // S_FALSE marks a short result, and the count is reported on an error as well.
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        ULONG total = 0;
        while (total < cb) {
            ssize_t n = ::read(fd_, static_cast<BYTE*>(pv) + total, cb - total);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (pcbRead) *pcbRead = total;
                return STG_E_READFAULT;
            }
            if (n == 0) break;
            total += static_cast<ULONG>(n);
        }
        if (pcbRead) *pcbRead = total;
        return total == cb ? S_OK : S_FALSE;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        // The low two bits of the mode hold the access kind, and STGM_READ is 0, so it must be
        // compared rather than tested as a flag.
        if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
        ULONG total = 0;
        while (total < cb) {
            ssize_t n = ::write(fd_, static_cast<const BYTE*>(pv) + total, cb - total);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (pcbWritten) *pcbWritten = total;
                return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
            }
            // ::write may take part of the buffer: if 60 of 100 bytes go out, the next round sends
            // 40 from offset 60.
            total += static_cast<ULONG>(n);
        }
        if (pcbWritten) *pcbWritten = total;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return STG_E_SEEKERROR;
        // Moving by zero asks for the offset without changing it.
        LONGLONG current = ::lseek(fd_, 0, SEEK_CUR);
        LONGLONG pos;
        if (current < 0 || !NewPosition(current, st.st_size, move, origin, &pos)) return STG_E_SEEKERROR;
        if (::lseek(fd_, pos, SEEK_SET) < 0) return STG_E_SEEKERROR;
        if (newPos) newPos->QuadPart = static_cast<ULONGLONG>(pos);
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
        if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
        // ftruncate both shrinks and extends, and leaves the file offset where it is.
        return ::ftruncate(fd_, static_cast<off_t>(size.QuadPart)) == 0 ? S_OK : STG_E_MEDIUMFULL;
    }
    STDMETHODIMP Stat(STATSTG* out, DWORD flags) override {
        if (!out) return STG_E_INVALIDPOINTER;
        std::memset(out, 0, sizeof *out);
        struct stat st;
        if (::fstat(fd_, &st) != 0) return STG_E_ACCESSDENIED;
        out->type = STGTY_STREAM;
        out->cbSize.QuadPart = static_cast<ULONGLONG>(st.st_size);
        out->grfMode = mode_;
        if (!(flags & STATFLAG_NONAME)) {
            // Reports the last part of the path: "/tmp/a.bin" gives "a.bin". The copy is task
            // memory, for the caller to free.
            size_t slash = path_.find_last_of('/');
            out->pwcsName =
                com::CoTaskStrDup(win32::Utf8ToWide(slash == std::string::npos ? path_ : path_.substr(slash + 1)));
        }
        return S_OK;
    }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

private:
    int fd_;
    DWORD mode_;
    std::string path_;
};

}  // namespace

// Hands out an empty memory stream that manages its own bytes; an existing global handle is
// refused, not wrapped.
extern "C" HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL, LPSTREAM* ppstm) {
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    if (hGlobal) return E_INVALIDARG;
    *ppstm = new MemoryStream(std::make_shared<SharedBytes>());
    return S_OK;
}

extern "C" HRESULT SHCreateStreamOnFileA(LPCSTR pszFile, DWORD grfMode, IStream** ppstm) {
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    if (!pszFile || !*pszFile) return E_INVALIDARG;
    // Close-on-exec keeps the descriptor out of programs this process starts.
    int flags = O_CLOEXEC;
    switch (grfMode & 3) {
        case STGM_READ:
            flags |= O_RDONLY;
            break;
        case STGM_WRITE:
            flags |= O_WRONLY;
            break;
        default:
            flags |= O_RDWR;
            break;
    }
    // STGM_CREATE makes a missing file and empties an existing one; without it a missing file ends
    // in STG_E_FILENOTFOUND.
    if (grfMode & STGM_CREATE) flags |= O_CREAT | O_TRUNC;
    int fd = ::open(pszFile, flags, 0666);
    if (fd < 0) {
        switch (errno) {
            case ENOENT:
                return STG_E_FILENOTFOUND;
            case EACCES:
            case EPERM:
            case EROFS:
                return STG_E_ACCESSDENIED;
            default:
                return HRESULT_FROM_WIN32(ERROR_CANTOPEN);
        }
    }
    *ppstm = new FileStream(fd, grfMode, pszFile);
    return S_OK;
}

// Writes the CLSID as the bytes it has in memory, the form ReadClassStm takes back.
extern "C" HRESULT WriteClassStm(IStream* pStm, REFCLSID rclsid) {
    if (!pStm) return E_INVALIDARG;
    ULONG written = 0;
    HRESULT hr = pStm->Write(&rclsid, sizeof(CLSID), &written);
    if (FAILED(hr)) return hr;
    return written == sizeof(CLSID) ? S_OK : STG_E_WRITEFAULT;
}

extern "C" HRESULT ReadClassStm(IStream* pStm, CLSID* pclsid) {
    if (!pStm || !pclsid) return E_INVALIDARG;
    ULONG read = 0;
    HRESULT hr = pStm->Read(pclsid, sizeof(CLSID), &read);
    if (FAILED(hr)) return hr;
    // A short Read returns S_FALSE, which FAILED lets through, so the count decides.
    return read == sizeof(CLSID) ? S_OK : STG_E_READFAULT;
}
