/*
 * Makes test streams by running the ffmpeg program through a shell, then turns a stream into a
 * list of packed 8-bit planes along two independent routes, libavcodec and MpegVideoDecoder. Both
 * routes copy row by row, dropping the padding of the decoder's own buffers and keeping the
 * display size, so that Compare can walk two planes with one index. The RGB route builds on the
 * libavcodec one and converts its first frame only. A stream that cannot be opened gives an empty
 * list, so callers have to check the number of frames before they compare any.
 */
#include "stream_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "mpeg/picture_stepper.h"
#include "mpeg/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace mpeg_test {

int Run(const std::string& command) {
    int r = std::system(command.c_str());
    // std::system returns a wait status, not an exit code: an exit code of 1 arrives as 256 on
    // Linux. -1 means that no child process was started and is passed on as it is.
    return r == -1 ? -1 : WEXITSTATUS(r);
}

bool MakeStream(const std::string& path, const std::string& size, int frames, const std::string& args,
                const std::string& source) {
    // The size is joined with "=" when the source has no options yet and with ":" when it has:
    // "testsrc2" becomes "testsrc2=size=176x144:rate=25". `args` stand after the input, so ffmpeg
    // takes them as output options, and -y lets a test write the same path again. The path is in
    // single quotes and must not contain one.
    std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i " + source +
                      (source.find('=') == std::string::npos ? "=" : ":") + "size=" + size + ":rate=25 -frames:v " +
                      std::to_string(frames) + " " + args + " '" + path + "'";
    return Run(cmd) == 0;
}

std::vector<Frame> DecodeWithLibav(const std::string& path) {
    std::vector<Frame> frames;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return frames;
    avformat_find_stream_info(fmt, nullptr);
    int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&fmt);
        return frames;
    }
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar);
    // Has to be set before avcodec_open2, which reads it.
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    // One packet may give no frame or several, because reference pictures are held back until the
    // B pictures shown before them are out. The loop ends on any nonzero result, be it "needs more
    // input" or "end of stream".
    auto drain = [&]() {
        while (avcodec_receive_frame(ctx, f) == 0) {
            Frame out;
            const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
            for (int p = 0; p < 3; ++p) {
                // The shift rounds up: a width of 175 with halved chroma gives 88 samples.
                int w = p == 0 ? f->width : AV_CEIL_RSHIFT(f->width, d->log2_chroma_w);
                int h = p == 0 ? f->height : AV_CEIL_RSHIFT(f->height, d->log2_chroma_h);
                out.planes[p].width = w;
                out.planes[p].height = h;
                out.planes[p].data.resize(static_cast<size_t>(w) * h);
                for (int y = 0; y < h; ++y) {
                    std::copy(f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p],
                              f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p] + w,
                              out.planes[p].data.begin() + static_cast<ptrdiff_t>(y) * w);
                }
            }
            frames.push_back(std::move(out));
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) == 0) drain();
        av_packet_unref(pkt);
    }
    // A null packet starts draining. Without it the pictures still held back for reordering would
    // be missing from the end of the list.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return frames;
}

std::vector<Frame> DecodeWithOurs(const std::string& path, int bufferSize) {
    std::vector<Frame> frames;
    auto decoder = std::make_unique<MpegVideoDecoder>();
    if (decoder->Open(path.c_str(), nullptr, 0, 0, bufferSize, bufferSize) != 1) return frames;
    MpegPictureDecoder& pd = decoder->pictureDecoder;
    const MpegStreamHeaders& h = decoder->baseStream->headers;
    const int w = h.horizontal_size, v = h.vertical_size;
    // Format 1 halves chroma both ways, 2 only across, 3 not at all. Rounding up matches
    // DecodeWithLibav: 175x143 in format 1 gives 88x72 on both routes.
    const int cw = h.chroma_format == 3 ? w : (w + 1) / 2;
    const int ch = h.chroma_format == 1 ? (v + 1) / 2 : v;
    MpegPictureStepper stepper(*decoder);
    stepper.DecodeAll([&](const MpegPlanes& planes) {
        Frame out;
        for (int p = 0; p < 3; ++p) {
            int pw = p == 0 ? w : cw, ph = p == 0 ? v : ch;
            // Rows lie a coded width apart, which can exceed the display width, so the stride must
            // not be taken from pw.
            int stride = p == 0 ? pd.codedWidth : pd.chromaWidth;
            out.planes[p].width = pw;
            out.planes[p].height = ph;
            out.planes[p].data.resize(static_cast<size_t>(pw) * ph);
            for (int y = 0; y < ph; ++y) {
                std::copy(planes.plane[p] + static_cast<ptrdiff_t>(y) * stride,
                          planes.plane[p] + static_cast<ptrdiff_t>(y) * stride + pw,
                          out.planes[p].data.begin() + static_cast<ptrdiff_t>(y) * pw);
            }
        }
        frames.push_back(std::move(out));
    });
    return frames;
}

std::vector<uint8_t> FirstFrameRgbWithLibav(const std::string& path, int* width, int* height) {
    std::vector<uint8_t> rgb;
    std::vector<Frame> frames = DecodeWithLibav(path);
    // On this return and the one after sws_getContext, *width and *height are left unwritten.
    if (frames.empty()) return rgb;
    const Frame& f = frames[0];
    const int w = f.planes[0].width, h = f.planes[0].height;
    const bool is422 = f.planes[1].height == h;
    SwsContext* sws = sws_getContext(w, h, is422 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB24,
                                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!sws) return rgb;
    // Limited range goes in (0) and full range comes out (1), so luma 16 becomes black 0 and 235
    // becomes white 255. The last three values are brightness 0 and contrast and saturation 1.0 in
    // 16.16 fixed point.
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU601), 0, sws_getCoefficients(SWS_CS_ITU601), 1, 0,
                             1 << 16, 1 << 16);
    rgb.resize(static_cast<size_t>(3) * w * h);
    const uint8_t* src[3] = {f.planes[0].data.data(), f.planes[1].data.data(), f.planes[2].data.data()};
    int srcStride[3] = {f.planes[0].width, f.planes[1].width, f.planes[2].width};
    uint8_t* dst[1] = {rgb.data()};
    int dstStride[1] = {3 * w};
    sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(sws);
    *width = w;
    *height = h;
    return rgb;
}

Difference Compare(const Plane& a, const Plane& b) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.data.size() != b.data.size()) {
        // 256 is more than two 8-bit samples can differ by, and psnr stays 0, so planes of unequal
        // size fail any sensible limit.
        d.maxAbs = 256;
        return d;
    }
    double se = 0.0;
    for (size_t i = 0; i < a.data.size(); ++i) {
        int diff = std::abs(int(a.data[i]) - int(b.data[i]));
        d.maxAbs = std::max(d.maxAbs, diff);
        se += double(diff) * diff;
    }
    double mse = se / static_cast<double>(a.data.size());
    // Equal planes would give an infinite ratio, hence the fixed 99. If every sample is off by 1,
    // mse is 1 and the result is about 48.1 dB.
    d.psnr = mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    return d;
}

}  // namespace mpeg_test
