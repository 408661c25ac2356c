#pragma once
// A still picture of a media file that DirectShow plays: the playback graph's video
// output is cut from its renderer and ended in the colour space converter and the
// Still Capture filter, which hands the picture out as a bitmap.
#include "dshow/dshow.h"
#include "grabber/graph_functions.h"
#include "mfc/cstring.h"

class CStillGrabber {
public:
    CStillGrabber();
    virtual ~CStillGrabber();
    CStillGrabber(const CStillGrabber&) = delete;
    CStillGrabber& operator=(const CStillGrabber&) = delete;

    // Builds the graph. FALSE when the file does not render or the still filter cannot
    // be added; TRUE (without a still filter) for a file without usable video.
    BOOL Open(const CString& fileName);
    // Runs the graph and stores a new bitmap of width × height in *out (NULL when the
    // graph has no still filter). FALSE when the graph does not run or stop, or the
    // still filter has no picture.
    BOOL GrabStill(HBITMAP* out, int width, int height);

    // The graph in the running object table, for graph viewers.
    HRESULT RegisterInRot();
    HRESULT RevokeFromRot();

private:
    IGraphBuilder* m_pGraph = nullptr;
    IMediaControl* m_pMediaControl = nullptr;
    IBaseFilter* m_pStillFilter = nullptr;
    DWORD m_rotCookie = 0;
};
