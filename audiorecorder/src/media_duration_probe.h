#pragma once
// CMediaDurationProbe: a file's playing time, read from a filter graph that renders it.
#include "dshow/dshow.h"
#include "mfc/afx.h"

class CMediaDurationProbe {
public:
    CMediaDurationProbe();
    ~CMediaDurationProbe();
    CMediaDurationProbe(const CMediaDurationProbe&) = delete;
    CMediaDurationProbe& operator=(const CMediaDurationProbe&) = delete;

    BOOL Open(CString path);
    // Seconds; 0 until Open has succeeded.
    double GetDuration() const { return duration; }

private:
    IGraphBuilder* graph = nullptr;
    double duration = 0.0;
};
