#pragma once
// The encoding side of the WM ASF Writer: one file, the profile's streams encoded with
// libavcodec (WMV 8, WMA 2) and written by libavformat's ASF muxer. Samples are copied
// into a bounded queue and encoded on a worker thread, so the streaming threads only
// wait when the encoder falls far behind.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "dshow/streams.h"
#include "wm_profile_data.h"

struct AVFormatContext;

namespace dshow::filters {

struct AsfStreamState;

// An input media type the writer can encode for the stream (uncompressed video of the
// usual layouts, integer PCM audio).
bool IsAcceptedInput(const WmStreamInfo& stream, const CMediaType& mt);

class AsfEncoder {
public:
    // Called once on the worker thread when the file is complete after every stream
    // ended (S_OK) or when writing failed (the error).
    using Finished = std::function<void(HRESULT)>;

    AsfEncoder();
    ~AsfEncoder();
    AsfEncoder(const AsfEncoder&) = delete;
    AsfEncoder& operator=(const AsfEncoder&) = delete;

    // inputs[i] is the media type connected to profile stream i, or null (not written).
    // tags: the file's description as (key, UTF-8 value) for the muxer.
    HRESULT Open(const std::string& path, const WmProfileData& profile, const std::vector<const CMediaType*>& inputs,
                 const std::vector<std::pair<std::string, std::string>>& tags, Finished finished);
    // Queues a copy of one sample of profile stream i. S_FALSE once the stream or the
    // file is finished; the writing error once writing failed.
    HRESULT Push(size_t stream, const BYTE* data, size_t size, REFERENCE_TIME start, bool timed);
    void EndOfStream(size_t stream);
    // Finishes the file with what was queued and waits for it; the writing result.
    HRESULT Close();

private:
    struct Item {
        size_t stream = 0;
        bool finish = false;  // complete the file
        bool notify = false;  // and call Finished
        std::vector<BYTE> data;
        size_t size = 0;
        REFERENCE_TIME start = 0;
        bool timed = false;
    };

    void Run();
    HRESULT Process(Item& item);
    HRESULT EncodeVideo(AsfStreamState& s, const Item& item);
    HRESULT EncodeAudio(AsfStreamState& s, const BYTE* data, size_t size, REFERENCE_TIME start, bool timed);
    void AppendPcm(AsfStreamState& s, size_t bytes);
    HRESULT EncodeFrames(AsfStreamState& s, bool last);
    void QueueFinish(bool notify);  // under m_lock
    HRESULT Send(AsfStreamState& s, bool flush);
    HRESULT FinishFile();
    void Teardown();

    std::vector<std::unique_ptr<AsfStreamState>> m_streams;
    AVFormatContext* m_format = nullptr;
    bool m_headerWritten = false;
    Finished m_finished;
    bool m_reported = false;  // worker only: an error went to m_finished

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Item> m_queue;
    size_t m_queuedBytes = 0;
    std::vector<bool> m_ended;  // per stream
    bool m_finishing = false;   // no more samples taken
    bool m_running = false;     // the worker takes samples
    HRESULT m_result = S_OK;
    std::thread m_worker;
};

}  // namespace dshow::filters
