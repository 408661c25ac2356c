// xfade takes planar formats only: the pictures are turned into planar GBR
// once, before timing, so that the loop measures the blend and not a pixel
// format conversion the graph would otherwise insert.
#include "xfade_peer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "transitions/trans_catalogue.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Catalogue class -> xfade transition of the same geometry and direction
// (the entry's starting direction: up = enters at the bottom edge).
struct XfadePair {
    const char* className;
    const char* transition;
};

constexpr XfadePair kXfadePairs[] = {
    {"C_T_BarnDoorOpen", "vertopen"},    // doors part left and right
    {"C_T_BarnDoorClose", "horzclose"},  // doors close from top and bottom
    {"C_T_Wipe", "wipeup"},
    {"C_T_DiagonalBase_Diagonal", "diagtl"},  // from the top-left corner
    {"C_T_DiagonalBase_Slide", "slideup"},
    {"C_T_Circle", "circleopen"},
    {"C_T_Box", "rectcrop"},
    {"C_T_Fade", "fade"},
    {"C_T_FadeOutIn", "fadeblack"},  // through the (black) colour
    {"C_T_WipeSplit", "horzopen"},
    {"C_T_SlicesWipe", "vuslice"},
    {"C_T_BlindVer", "hlslice"},
    {"C_T_BlindHor", "vuslice"},
    {"C_T_Clock", "radial"},
    {"C_T_Slide", "slideup"},
    {"C_T_CrossZoom", "zoomin"},
    {"C_T_ZoomIn", "zoomin"},
    {"C_T_StretchBarnDoor", "squeezev"},
    {"C_T_Diffusion", "dissolve"},
    {"C_T_RandomPixels", "dissolve"},
};

constexpr int kTimeBase = 1000;  // pts in milliseconds
constexpr int kOffsetMs = 1000;  // the transition starts 1 s after the first frame
constexpr int kDurationMs = 1000;

AVFrame* PlanarFrame(int w, int h, const BYTE* bgr) {
    AVFrame* f = av_frame_alloc();
    if (!f) return nullptr;
    f->width = w;
    f->height = h;
    f->format = AV_PIX_FMT_GBRP;
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        return nullptr;
    }
    // Planes are G, B, R, rows from the top; the source is B, G, R bottom-up.
    for (int y = 0; y < h; ++y) {
        const BYTE* s = bgr + static_cast<size_t>(h - 1 - y) * w * 3;
        uint8_t* g = f->data[0] + static_cast<size_t>(y) * f->linesize[0];
        uint8_t* b = f->data[1] + static_cast<size_t>(y) * f->linesize[1];
        uint8_t* r = f->data[2] + static_cast<size_t>(y) * f->linesize[2];
        for (int x = 0; x < w; ++x) {
            b[x] = s[x * 3];
            g[x] = s[x * 3 + 1];
            r[x] = s[x * 3 + 2];
        }
    }
    return f;
}

std::string AvError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

}  // namespace

const char* XfadeTransitionFor(const char* className) {
    for (const XfadePair& pair : kXfadePairs)
        if (std::strcmp(pair.className, className) == 0) return pair.transition;
    return nullptr;
}

std::string XfadeTableStrays() {
    std::string strays;
    for (const XfadePair& pair : kXfadePairs) {
        bool found = false;
        for (int i = 0; i < kTransEffectCount && !found; ++i)
            found = std::strcmp(g_transCatalogue[i].className, pair.className) == 0;
        if (!found) strays += std::string(strays.empty() ? "" : ", ") + pair.className;
    }
    return strays;
}

XfadePeer::~XfadePeer() {
    av_frame_free(&out_);
    av_frame_free(&in_[0]);
    av_frame_free(&in_[1]);
    avfilter_graph_free(&graph_);
}

bool XfadePeer::Open(const char* transition, int w, int h, const BYTE* from, const BYTE* to, double p,
                     std::string* error) {
    graph_ = avfilter_graph_alloc();
    in_[0] = PlanarFrame(w, h, from);
    in_[1] = PlanarFrame(w, h, to);
    out_ = av_frame_alloc();
    if (!graph_ || !in_[0] || !in_[1] || !out_) {
        *error = "out of memory";
        return false;
    }
    graph_->nb_threads = 1;  // the renders run on one core

    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1:frame_rate=25/1", w,
                  h, static_cast<int>(AV_PIX_FMT_GBRP), kTimeBase);
    const char* names[2] = {"from", "to"};
    for (int i = 0; i < 2; ++i) {
        int rc =
            avfilter_graph_create_filter(&src_[i], avfilter_get_by_name("buffer"), names[i], args, nullptr, graph_);
        if (rc < 0) {
            *error = AvError("buffer", rc);
            return false;
        }
    }
    const AVFilter* xfadeFilter = avfilter_get_by_name("xfade");
    if (!xfadeFilter) {
        *error = "libavfilter has no xfade";
        return false;
    }
    char xargs[128];
    std::snprintf(xargs, sizeof xargs, "transition=%s:duration=%dms:offset=%dms", transition, kDurationMs, kOffsetMs);
    AVFilterContext* xfade = nullptr;
    int rc = avfilter_graph_create_filter(&xfade, xfadeFilter, "xfade", xargs, nullptr, graph_);
    if (rc < 0) {
        *error = AvError(xargs, rc);
        return false;
    }
    rc = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_);
    if (rc < 0) {
        *error = AvError("buffersink", rc);
        return false;
    }
    const AVPixelFormat formats[] = {AV_PIX_FMT_GBRP, AV_PIX_FMT_NONE};
    rc = av_opt_set_int_list(sink_, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (rc >= 0) rc = avfilter_link(src_[0], 0, xfade, 0);
    if (rc >= 0) rc = avfilter_link(src_[1], 0, xfade, 1);
    if (rc >= 0) rc = avfilter_link(xfade, 0, sink_, 0);
    if (rc >= 0) rc = avfilter_graph_config(graph_, nullptr);
    if (rc < 0) {
        *error = AvError("graph", rc);
        return false;
    }
    if (graph_->nb_filters != 4) {
        *error = "the graph inserted a conversion";
        return false;
    }

    // The first frame fixes xfade's time origin and passes through before
    // the window opens; every measured pair then sits at offset + p * duration.
    in_[0]->pts = 0;
    rc = av_buffersrc_add_frame_flags(src_[0], in_[0], AV_BUFFERSRC_FLAG_KEEP_REF);
    if (rc >= 0) rc = av_buffersink_get_frame(sink_, out_);
    if (rc < 0) {
        *error = AvError("first frame", rc);
        return false;
    }
    av_frame_unref(out_);
    pts_ = kOffsetMs + std::llround(p * kDurationMs);
    in_[0]->pts = in_[1]->pts = pts_;
    return Step();
}

bool XfadePeer::Step() {
    if (av_buffersrc_add_frame_flags(src_[0], in_[0], AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
        av_buffersrc_add_frame_flags(src_[1], in_[1], AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
        av_buffersink_get_frame(sink_, out_) < 0)
        return false;
    // A frame past the window would be the incoming picture passed through.
    bool inWindow = out_->pts == pts_;
    av_frame_unref(out_);
    return inWindow;
}
