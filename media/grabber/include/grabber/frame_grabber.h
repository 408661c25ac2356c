#pragma once
// One picture of a media file through the grabber's own renderer: the file is played
// into a filter that takes RGB24 samples and hands the first one after a seek to a
// callback, with the video's header.
#include "grabber/grabber_types.h"
#include "mfc/object.h"

class CFrameGrabber : public CObject {
public:
    CFrameGrabber();
    ~CFrameGrabber() override;
    CFrameGrabber(const CFrameGrabber&) = delete;
    CFrameGrabber& operator=(const CFrameGrabber&) = delete;

    // Builds source → (decoder) → renderer; frames mode counts positions in frames.
    BOOL Open(LPCSTR fileName, BOOL framesMode);
    // Seeks to start (seconds, or a frame number in frames mode; negative: no seek),
    // runs the graph until the callback has had one picture, the stream ends or about
    // 6 s passed. TRUE when the callback ran.
    BOOL GrabAt(double start, double stop, GrabberCallback callback, void* userData);
    int GetVideoWidth() const;
    int GetVideoHeight() const;
    int GetFrameCount() const { return m_frameCount; }
    double GetDuration() const { return m_duration; }

    HRESULT RegisterInRot();
    HRESULT RevokeFromRot();
    // Intelligent connect between the index-th output and the index-th input.
    HRESULT ConnectFilters(IBaseFilter* upstream, int outputIndex, IBaseFilter* downstream, int inputIndex);

private:
    int m_frameCount = 0;
    double m_duration = 0;
    DWORD m_rotCookie = 0;
    grabber::RendererControl* m_pRenderer = nullptr;
    IGraphBuilder* m_pGraph = nullptr;
    IMediaControl* m_pMediaControl = nullptr;
    IMediaSeeking* m_pSeeking = nullptr;
    IMediaEvent* m_pEvents = nullptr;
    IBaseFilter* m_pDecoder = nullptr;
    IDecoderSettings* m_pDecoderSettings = nullptr;
    BOOL m_framesMode = FALSE;
};
