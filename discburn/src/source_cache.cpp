// The source cache: a reader thread that turns the growing image into a queue of blocks ahead of the burn thread.
#include "source_cache.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace discburn {
namespace {

constexpr int kQueueRoom = 10000;
constexpr int kIdlePollsAfterEnd = 6;

bool PieceExists(const std::string& image, int piece) {
    std::error_code ec;
    return std::filesystem::exists(PieceName(image, piece), ec);
}

// The piece being read. A piece only ever grows: one that shrinks, or whose
// name goes away, has lost data that was never read, and the image is broken.
class OpenPiece {
public:
    OpenPiece(const BurnEngine& e, int index) : e_(e), index_(index) {}

    // Bytes between the read position and the current end, at most a block
    // (all the reader ever asks for); -1 when the piece shrank or vanished.
    LONGLONG BytesLeft() {
        FILE* f = e_.openPiece;
        if (!f) return 0;
        const long position = std::ftell(f);
        if (position < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
        const long end = std::ftell(f);
        std::fseek(f, position, SEEK_SET);
        std::error_code ec;
        const auto named = std::filesystem::file_size(PieceName(e_.imagePath, index_), ec);
        if (end < seenEnd_ || ec || static_cast<LONGLONG>(named) < position) return -1;
        seenEnd_ = end;
        if (end <= position) return 0;
        return end - position > static_cast<long>(kCacheBlock) ? kCacheBlock : end - position;
    }
    void MoveOn() {
        ++index_;
        seenEnd_ = 0;
    }
    int Index() const { return index_; }

private:
    const BurnEngine& e_;
    int index_;
    long seenEnd_ = 0;
};

class Lock {
public:
    Lock() { EnterCriticalSection(&Manager().lock); }
    ~Lock() { LeaveCriticalSection(&Manager().lock); }
};

void SetPrimed(BurnEngine& e) {
    e.primed = 1;
    SetEvent(e.dataReady);
}

// How the reader ended.
enum class End { Done, Aborted, ReadError };

// Wakes the reader of a streaming image when a piece appears or grows; null when the
// folder cannot be watched, and the reader then only polls.
HANDLE WatchSource(const std::string& image) {
    std::string folder = std::filesystem::path(image).parent_path().string();
    if (folder.empty()) folder = ".";
    HANDLE change =
        FindFirstChangeNotification(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
    return change == INVALID_HANDLE_VALUE ? nullptr : change;
}

End ReadImage(BurnEngine& e, HANDLE change) {
    const bool streaming = e.streaming != 0;
    ULONGLONG bytesLeft = 0;
    if (!streaming) bytesLeft = ImageSize(e.imagePath);
    if (e.openPiece) std::rewind(e.openPiece);
    e.blocksToWrite = static_cast<DWORD>(bytesLeft / kSector);
    // A last partial sector is burned too (padded with zeros).
    e.remainingBlocks = static_cast<LONGLONG>((bytesLeft + kSector - 1) / kSector);
    OpenPiece piece(e, 0);
    bool sourceDone = false;

    while (streaming || bytesLeft > 0) {
        DWORD blockSize = kCacheBlock;
        if (!streaming && bytesLeft < blockSize) blockSize = static_cast<DWORD>(bytesLeft);
        DWORD filled = 0;
        int idlePolls = 0;
        // The block is read straight into the buffer it is queued in.
        std::unique_ptr<BYTE[]> block(new BYTE[kCacheBlock]);
        for (;;) {
            LONGLONG available = piece.BytesLeft();
            while (available >= 0 && available + filled < blockSize && !sourceDone) {
                // The idle polls after the producer's end run their full time; a wake-up by a
                // change is not one of them.
                const bool changed = WaitForChange(e.sourceComplete ? nullptr : change, 1000);
                if (e.abort) return End::Aborted;
                if (e.sourceComplete && !changed && ++idlePolls >= kIdlePollsAfterEnd) {
                    sourceDone = true;
                    break;
                }
                available = piece.BytesLeft();
                if (PieceExists(e.imagePath, piece.Index() + 1)) break;
            }
            if (available < 0) return End::ReadError;
            if (e.openPiece) {
                filled += static_cast<DWORD>(std::fread(block.get() + filled, 1, blockSize - filled, e.openPiece));
                if (std::ferror(e.openPiece)) return End::ReadError;
            }
            if (filled >= blockSize) break;
            // The piece is used up: it was read to its end without error.
            if (e.openPiece) {
                // Read to its end: cut short meanwhile, it lost what was not read.
                if (piece.BytesLeft() < 0) return End::ReadError;
                std::fclose(e.openPiece);
                e.openPiece = nullptr;
                if (e.deleteChunks) std::remove(PieceName(e.imagePath, piece.Index()).c_str());
            }
            if (!PieceExists(e.imagePath, piece.Index() + 1)) break;
            // A piece that is there but cannot be read is a failure, not the end.
            e.openPiece = std::fopen(PieceName(e.imagePath, piece.Index() + 1).c_str(), "rb");
            if (!e.openPiece) return End::ReadError;
            piece.MoveOn();
        }

        if (filled > 0) {
            Lock lock;
            if (static_cast<int>(e.queue.size()) < kQueueRoom) {
                e.queue.emplace_back(block.release(), filled);
                ++e.queuedCount;
                e.queuedBytes += filled;
            }
        }
        if (filled > 0) SetEvent(e.dataReady);
        if (!streaming) bytesLeft -= filled < bytesLeft ? filled : bytesLeft;
        while (e.queuedCount >= e.blockLimit) {
            SetPrimed(e);
            WaitForSingleObject(e.roomFreed, 20);
            if (e.abort) return End::Aborted;
        }
        if (sourceDone || (!streaming && filled == 0)) break;
        if (!e.openPiece) sourceDone = true;  // no further piece: the image ends here
        if (sourceDone) break;
    }

    // A non-streaming image that ended before the size it had at the start
    // was cut short under the burn; a streaming image with a piece after the
    // missing next one lost that piece before it was read.
    if (!streaming && bytesLeft > 0) return End::ReadError;
    if (streaming && PieceExists(e.imagePath, piece.Index() + 2)) return End::ReadError;
    if (e.openPiece) {
        std::fclose(e.openPiece);
        e.openPiece = nullptr;
    }
    SetPrimed(e);
    while (e.queuedCount > 0) {
        WaitForSingleObject(e.roomFreed, 2);
        if (e.abort) return End::Aborted;
    }
    return End::Done;
}

DWORD CacheThreadProc(LPVOID parameter) {
    BurnEngine& e = *static_cast<BurnEngine*>(parameter);
    e.queuedBytes = 0;
    e.queuedCount = 0;
    e.exhausted = 0;
    HANDLE change = e.streaming ? WatchSource(e.imagePath) : nullptr;
    WaitForChange(change, 20);
    const End end = ReadImage(e, change);
    if (change) FindCloseChangeNotification(change);
    if (end == End::Done) {
        e.exhausted = 1;
        SetEvent(e.dataReady);
        return 0;
    }
    if (end == End::ReadError) e.sourceFailed = 1;
    {
        Lock lock;
        e.exhausted = 1;
        ClearCacheQueue(e);
    }
    if (e.openPiece) {
        std::fclose(e.openPiece);
        e.openPiece = nullptr;
    }
    SetPrimed(e);
    return 1;
}

}  // namespace

std::string PieceName(const std::string& image, int piece) {
    return piece == 0 ? image : image + std::to_string(piece);
}

ULONGLONG ImageSize(const std::string& image) {
    ULONGLONG total = 0;
    for (int piece = 0;; ++piece) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(PieceName(image, piece), ec);
        if (ec) break;
        total += size;
    }
    return total;
}

void ClearCacheQueue(BurnEngine& e) {
    for (auto& block : e.queue) delete[] block.first;
    e.queue.clear();
    e.queuedCount = 0;
    e.queuedBytes = 0;
}

void StartCacheThread(BurnEngine& e) {
    e.blockLimit = static_cast<int>(e.cacheSize / kCacheBlock);
    e.remainingBlocks = static_cast<LONGLONG>(e.blocksToWrite);
    e.primed = 0;
    e.queuedCount = 0;
    e.sourceFailed = 0;
    ResetEvent(e.dataReady);
    ResetEvent(e.roomFreed);
    DWORD id = 0;
    e.cacheThread = CreateThread(nullptr, 64000, CacheThreadProc, &e, CREATE_SUSPENDED, &id);
    if (e.cacheThread) {
        SetThreadPriority(e.cacheThread, THREAD_PRIORITY_BELOW_NORMAL);
        ResumeThread(e.cacheThread);
    } else {
        e.exhausted = 1;
        e.sourceFailed = 1;
        SetPrimed(e);
    }
}

int NextCacheBlock(BurnEngine& e) {
    if (e.exhausted && e.queuedCount == 0) return 0;
    if (!e.streaming && e.remainingBlocks <= 0 && e.primed && e.queuedCount == 0) return 0;
    if (e.queuedCount == 0) return -1;
    std::pair<BYTE*, DWORD> block;
    {
        Lock lock;
        if (e.queue.empty()) {
            return -1;
        }
        block = e.queue.front();
        e.queue.pop_front();
        e.queuedBytes -= block.second;
        e.remainingBlocks -= (block.second + kSector - 1) / kSector;
        --e.queuedCount;
    }
    SetEvent(e.roomFreed);
    e.writeBlock.reset(block.first);  // written from where it was read; the last one is freed
    return static_cast<int>(block.second);
}

}  // namespace discburn
