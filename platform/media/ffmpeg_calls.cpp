/*
 * Loads FFmpeg's shared libraries at run time and fills one table of function pointers from them.
 * LoadFfmpeg does the work on its first call and keeps the outcome, and Ffmpeg then hands out the
 * same table without loading anything. The load is all or nothing: a table with a gap is never
 * given out.
 */
#include "platform/media/ffmpeg_calls.h"

#include <dlfcn.h>

#include <cassert>

#include "platform/os/entry_point.h"

namespace plat {

namespace {

#define QN_FFMPEG_STRING(x) #x
// The second macro is needed so that major is expanded before # turns it into text: a major of 59
// gives "libavutil.so.59", where a direct #major would give the macro's name.
#define QN_FFMPEG_SONAME(name, major) "lib" name ".so." QN_FFMPEG_STRING(major)

// The libraries by the sonames of the headers built against, so that the
// entry points have the layouts those headers give.
void* OpenLibrary(const char* soname) {
    // RTLD_NOW makes an unresolved function fail here, not at a later call. RTLD_LOCAL keeps the
    // symbols out of the global scope, so each lookup goes through its library's own handle.
    return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// One name gives both the symbol looked up and the field filled, so the two can't differ. The code
// around it must have a variable named calls.
#define QN_FFMPEG_FIND(library, name) FindEntryPoint(library, #name, calls.name)

[[nodiscard]] bool LoadAll(FfmpegCalls& calls) {
    void* util = OpenLibrary(QN_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR));
    void* codec = OpenLibrary(QN_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR));
    void* format = OpenLibrary(QN_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR));
    void* resample = OpenLibrary(QN_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR));
    void* scale = OpenLibrary(QN_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR));
    if (!util || !codec || !format || !resample || !scale)
        return false;
    // The chain stops at the first entry point not found, leaving the later fields null. A new
    // field in FfmpegCalls needs its line here too, or it stays null although the load succeeds.
    return QN_FFMPEG_FIND(util, av_channel_layout_copy) && QN_FFMPEG_FIND(util, av_channel_layout_default) &&
           QN_FFMPEG_FIND(util, av_channel_layout_uninit) && QN_FFMPEG_FIND(util, av_frame_alloc) &&
           QN_FFMPEG_FIND(util, av_frame_free) && QN_FFMPEG_FIND(util, av_log_set_level) &&
           QN_FFMPEG_FIND(util, av_rescale_q_rnd) && QN_FFMPEG_FIND(codec, av_packet_alloc) &&
           QN_FFMPEG_FIND(codec, av_packet_free) && QN_FFMPEG_FIND(codec, av_packet_move_ref) &&
           QN_FFMPEG_FIND(codec, av_packet_unref) && QN_FFMPEG_FIND(codec, avcodec_alloc_context3) &&
           QN_FFMPEG_FIND(codec, avcodec_find_decoder) && QN_FFMPEG_FIND(codec, avcodec_flush_buffers) &&
           QN_FFMPEG_FIND(codec, avcodec_free_context) && QN_FFMPEG_FIND(codec, avcodec_open2) &&
           QN_FFMPEG_FIND(codec, avcodec_parameters_alloc) &&
           QN_FFMPEG_FIND(codec, avcodec_parameters_copy) && QN_FFMPEG_FIND(codec, avcodec_parameters_free) &&
           QN_FFMPEG_FIND(codec, avcodec_parameters_to_context) &&
           QN_FFMPEG_FIND(codec, avcodec_receive_frame) && QN_FFMPEG_FIND(codec, avcodec_send_packet) &&
           QN_FFMPEG_FIND(format, av_read_frame) && QN_FFMPEG_FIND(format, avformat_close_input) &&
           QN_FFMPEG_FIND(format, avformat_find_stream_info) && QN_FFMPEG_FIND(format, avformat_open_input) &&
           QN_FFMPEG_FIND(resample, swr_alloc_set_opts2) && QN_FFMPEG_FIND(resample, swr_convert) &&
           QN_FFMPEG_FIND(resample, swr_free) && QN_FFMPEG_FIND(resample, swr_get_out_samples) &&
           QN_FFMPEG_FIND(resample, swr_init) && QN_FFMPEG_FIND(scale, sws_freeContext) &&
           QN_FFMPEG_FIND(scale, sws_getCachedContext) && QN_FFMPEG_FIND(scale, sws_scale);
}

const FfmpegCalls* g_loaded = nullptr; // set once the load succeeded

} // namespace

const FfmpegCalls* LoadFfmpeg() {
    // The static's initializer runs once, so a failure is kept as well and is not tried again.
    static const FfmpegCalls* const loaded = [] {
        static FfmpegCalls calls;
        return LoadAll(calls) ? &calls : nullptr;
    }();
    g_loaded = loaded;
    return loaded;
}

const FfmpegCalls& Ffmpeg() {
    assert(g_loaded);
    return *g_loaded;
}

} // namespace plat
