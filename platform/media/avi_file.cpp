/*
 * Reads media files through FFmpeg behind the AVIFile, AVIStream and DrawDib calls. AVIFileOpen
 * takes in the whole file at once: ReadStreams keeps the compressed packets of video streams and
 * decodes audio streams to PCM, and the container is closed again. AVIStreamRead then copies sound
 * from memory, while an AviFrameReader decodes pictures on demand into a 32-bit DIB that
 * DrawDibDraw can paint. File, stream and reader handles share one reference count in the file, so
 * they may be released in any order.
 */
#include "platform/media/avi_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/ffmpeg_calls.h"
#include "platform/media/wave_out.h"
#include "platform/os/text_1252.h"

namespace plat {

namespace {

// FFmpeg's free functions take the address of a pointer and set it to null. The deleters pass the
// address of their own parameter, which is enough because the unique_ptr forgets its pointer
// anyway.
struct PacketFree {
    void operator()(AVPacket* p) const { Ffmpeg().av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { Ffmpeg().av_frame_free(&f); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { Ffmpeg().avcodec_free_context(&c); }
};
struct ParametersFree {
    void operator()(AVCodecParameters* p) const { Ffmpeg().avcodec_parameters_free(&p); }
};
struct ResamplerFree {
    void operator()(SwrContext* s) const { Ffmpeg().swr_free(&s); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using ParametersPtr = std::unique_ptr<AVCodecParameters, ParametersFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFree>;

constexpr size_t kDibHeader = sizeof(BITMAPINFOHEADER);

// Null when FFmpeg has no decoder or the decoder does not open; a half-prepared context is freed
// on the way out. The parameters are only read, so several readers can each open a decoder on the
// same stream.
CodecPtr OpenDecoder(const AVCodecParameters* parameters) {
    const AVCodec* decoder = Ffmpeg().avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return nullptr;
    CodecPtr codec(Ffmpeg().avcodec_alloc_context3(decoder));
    if (!codec || Ffmpeg().avcodec_parameters_to_context(codec.get(), parameters) < 0 ||
        Ffmpeg().avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

} // namespace

// One stream of an open file. A video stream keeps its packets (the frame
// reader decodes from them) and the frame each one shows from; an audio
// stream keeps its whole sound as PCM.
struct AviStream {
    // Not owned: the file owns its streams. AVIStreamRelease finds the reference count through it.
    AviFile* file = nullptr;
    AVISTREAMINFO info;
    // A copy, because the container's own parameters go when AVIFileOpen closes it.
    ParametersPtr parameters;
    std::vector<PacketPtr> packets; // video: in file order, one a picture
    // Runs parallel to packets, with the same index. The values must rise strictly, since
    // AVIStreamGetFrame searches them by halving.
    std::vector<LONG> shows_from;   // video: the frame of each packet, rising (a dropped frame has none)
    WAVEFORMATEX format;            // audio: the PCM's format
    std::vector<uint8_t> pcm;       // audio: interleaved 16-bit samples
};

// An open file: its streams, and the references of the file handle, of
// each stream handle and of each frame reader (the file goes with the last).
struct AviFile {
    // The first reference is that of the handle AVIFileOpen gives out.
    uint32_t references = 1;
    AVIFILEINFO info;
    std::vector<std::unique_ptr<AviStream>> streams;
};

// Decoding state of one open frame reader. It holds a reference on the file, which keeps the
// stream and its packets alive for as long as the reader exists.
struct AviFrameReader {
    AviStream* stream = nullptr;
    CodecPtr codec;
    FramePtr frame;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> dib; // header, then the rows of the frame shown
    LONG shown = -1;          // the packet whose picture is in dib, -1 none
    size_t next_packet = 0;   // the next packet to send
    // Lags behind next_packet when the decoder holds pictures back: if the first picture comes out
    // after three packets, next_packet is 3 and next_frame becomes 1.
    LONG next_frame = 0;      // the packet of the next picture the decoder gives
    bool draining = false;    // the end was sent: the decoder must start again
};

struct AviDraw {};

namespace {

int g_init_count = 0;

// The sound of an audio stream, decoded and converted to 16-bit PCM of one
// or two channels at the stream's own rate.
class SoundDecoder {
public:
    // Prepares decoder and resampler and fills in the stream's format, which Convert needs for its
    // sizes; so it must succeed before Feed. On failure the caller leaves the stream out.
    bool Open(AviStream& stream) {
        stream_ = &stream;
        codec_ = OpenDecoder(stream.parameters.get());
        if (!codec_ || codec_->sample_rate <= 0)
            return false;
        AVChannelLayout in{};
        // Some files give a channel count but no layout, and the resampler needs one; the default
        // layout for that count stands in.
        if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec_->ch_layout.nb_channels <= 0)
            Ffmpeg().av_channel_layout_default(&in, std::max(1, codec_->ch_layout.nb_channels));
        else
            Ffmpeg().av_channel_layout_copy(&in, &codec_->ch_layout);
        // Mono stays mono and everything else becomes stereo, so six channels are mixed down to
        // two.
        const int channels = in.nb_channels == 1 ? 1 : 2;
        AVChannelLayout out{};
        Ffmpeg().av_channel_layout_default(&out, channels);
        SwrContext* swr = nullptr;
        const bool made =
            Ffmpeg().swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, codec_->sample_rate, &in,
                                         codec_->sample_fmt, codec_->sample_rate, 0, nullptr) == 0;
        // Owned before the result is checked, so a failure below frees it too.
        resampler_.reset(swr);
        Ffmpeg().av_channel_layout_uninit(&in);
        Ffmpeg().av_channel_layout_uninit(&out);
        if (!made || Ffmpeg().swr_init(swr) < 0)
            return false;
        frame_.reset(Ffmpeg().av_frame_alloc());
        WAVEFORMATEX& f = stream.format;
        f.nChannels = static_cast<WORD>(channels);
        f.nSamplesPerSec = static_cast<DWORD>(codec_->sample_rate);
        f.wBitsPerSample = 16;
        // Two bytes a sample: stereo gives blocks of 4 bytes, and at 44100 Hz 176400 bytes a
        // second.
        f.nBlockAlign = static_cast<WORD>(channels * 2);
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
        return frame_ != nullptr;
    }
    void Feed(const AVPacket* packet) {
        if (Ffmpeg().avcodec_send_packet(codec_.get(), packet) < 0)
            return; // a damaged packet loses its own sound only
        // One packet can hold several frames. Taking them all out leaves the decoder ready to
        // accept the next packet.
        while (Ffmpeg().avcodec_receive_frame(codec_.get(), frame_.get()) == 0)
            Convert(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
    }
    // Call once, after the last packet. The null packet makes the decoder give out the frames it
    // still holds, and the empty Convert then does the same for the resampler; in the other order
    // those last frames would come too late.
    void Finish() {
        Feed(nullptr);
        Convert(nullptr, 0);
    }

private:
    void Convert(const uint8_t** in, int count) {
        // An upper bound, counting samples the resampler still holds. The buffer grows by that
        // much and is cut back to what was really made: room 1152 and made 1100 in stereo add 4608
        // bytes and keep 4400.
        const int room = Ffmpeg().swr_get_out_samples(resampler_.get(), count);
        if (room <= 0)
            return;
        std::vector<uint8_t>& pcm = stream_->pcm;
        const size_t at = pcm.size();
        pcm.resize(at + static_cast<size_t>(room) * stream_->format.nBlockAlign);
        // Taken after the resize, which may have moved the buffer.
        uint8_t* out = pcm.data() + at;
        const int made = Ffmpeg().swr_convert(resampler_.get(), &out, room, in, count);
        pcm.resize(at + static_cast<size_t>(std::max(made, 0)) * stream_->format.nBlockAlign);
    }

    AviStream* stream_ = nullptr;
    CodecPtr codec_;
    ResamplerPtr resampler_;
    FramePtr frame_;
};

// Tries the average rate, then the stream's base rate, then one frame per time unit, and last 15
// frames a second. Both results are therefore above zero, which the divisions by dwRate and
// dwScale rely on. A rate of 30000/1001 gives rate 30000 and scale 1001.
void FrameRate(const AVStream* s, DWORD* scale, DWORD* rate) {
    AVRational r = s->avg_frame_rate;
    if (r.num <= 0 || r.den <= 0)
        r = s->r_frame_rate;
    if (r.num <= 0 || r.den <= 0)
        r = AVRational{s->time_base.den, s->time_base.num};
    if (r.num <= 0 || r.den <= 0)
        r = AVRational{15, 1};
    *scale = static_cast<DWORD>(r.den);
    *rate = static_cast<DWORD>(r.num);
}

// The frame a video packet shows from, by its time: the files leave out
// the packets of frames that repeat the one before (dropped frames), so
// counting packets would shorten the clip. A packet without a time, or one
// not after the last, follows the last.
LONG FrameOf(const AVStream& s, const AVISTREAMINFO& info, const AVPacket& packet,
             const std::vector<LONG>& before) {
    const LONG next = before.empty() ? 0 : before.back() + 1;
    const int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (time == AV_NOPTS_VALUE)
        return next;
    // Times count from the stream's own start, so a clip whose first time is not zero still begins
    // at frame 0.
    const int64_t start = s.start_time != AV_NOPTS_VALUE ? s.start_time : 0;
    // frames = (time - start) * time_base * rate / scale, rounded to the nearest
    const AVRational per_frame{static_cast<int>(info.dwScale), static_cast<int>(info.dwRate)};
    // With a time base of 1/600 and 15 frames a second, a time of 80 is frame 2.
    const int64_t frame = Ffmpeg().av_rescale_q_rnd(time - start, s.time_base, per_frame, AV_ROUND_NEAR_INF);
    // After frames 0 and 1, a packet computed as frame 4 gets 4; one computed as 3 after that gets
    // 5. This keeps the list strictly rising.
    return frame >= next && frame < INT32_MAX ? static_cast<LONG>(frame) : next;
}

// Reads every packet of the opened container into the file's streams.
HRESULT ReadStreams(AVFormatContext* ctx, AviFile& file) {
    // Streams that are left out keep a null entry here, and their packets are dropped in the read
    // loop.
    std::vector<AviStream*> by_index(ctx->nb_streams, nullptr);
    std::vector<std::unique_ptr<SoundDecoder>> sounds(ctx->nb_streams);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* s = ctx->streams[i];
        const AVCodecParameters* par = s->codecpar;
        const bool video = par->codec_type == AVMEDIA_TYPE_VIDEO;
        const bool audio = par->codec_type == AVMEDIA_TYPE_AUDIO;
        if (!video && !audio)
            continue;
        if (!Ffmpeg().avcodec_find_decoder(par->codec_id)) {
            if (video)
                return AVIERR_BADFORMAT; // the file's pictures cannot be shown
            continue;                    // a sound we cannot decode stays silent
        }
        auto stream = std::make_unique<AviStream>();
        stream->file = &file;
        stream->parameters.reset(Ffmpeg().avcodec_parameters_alloc());
        if (!stream->parameters || Ffmpeg().avcodec_parameters_copy(stream->parameters.get(), par) < 0)
            return AVIERR_MEMORY;
        AVISTREAMINFO& info = stream->info;
        if (video) {
            info.fccType = streamtypeVIDEO;
            FrameRate(s, &info.dwScale, &info.dwRate);
            info.rcFrame = RECT{0, 0, par->width, par->height};
            // The header's length counts dropped frames at the end too.
            if (s->nb_frames > 0 && s->nb_frames < INT32_MAX)
                info.dwLength = static_cast<DWORD>(s->nb_frames);
        } else {
            info.fccType = streamtypeAUDIO;
            auto sound = std::make_unique<SoundDecoder>();
            // Open stores the stream's address. Moving the unique_ptr into file.streams later does
            // not move the stream itself, so the address stays good.
            if (!sound->Open(*stream))
                continue;
            info.dwScale = 1;
            info.dwRate = stream->format.nSamplesPerSec;
            info.dwSampleSize = stream->format.nBlockAlign;
            sounds[i] = std::move(sound);
        }
        info.fccHandler = par->codec_tag;
        // Taken before the move on the next line empties the pointer.
        by_index[i] = stream.get();
        file.streams.push_back(std::move(stream));
    }
    PacketPtr packet(Ffmpeg().av_packet_alloc());
    if (!packet)
        return AVIERR_MEMORY;
    int read;
    while ((read = Ffmpeg().av_read_frame(ctx, packet.get())) >= 0) {
        const int index = packet->stream_index;
        AviStream* stream =
            index >= 0 && index < static_cast<int>(by_index.size()) ? by_index[index] : nullptr;
        if (stream && stream->info.fccType == streamtypeVIDEO) {
            stream->packets.emplace_back(Ffmpeg().av_packet_alloc());
            if (!stream->packets.back())
                return AVIERR_MEMORY;
            // Hands the data over without copying and leaves packet blank, ready for the next
            // read.
            Ffmpeg().av_packet_move_ref(stream->packets.back().get(), packet.get());
            stream->shows_from.push_back(
                FrameOf(*ctx->streams[index], stream->info, *stream->packets.back(), stream->shows_from));
        } else if (stream) {
            sounds[index]->Feed(packet.get());
        }
        Ffmpeg().av_packet_unref(packet.get());
    }
    // Only a clean end of file counts as success; a read error refuses the whole file, including
    // what was read so far.
    if (read != AVERROR_EOF)
        return AVIERR_FILEREAD;
    // Has to come before the lengths are worked out, since it can still add samples to pcm.
    for (auto& sound : sounds) {
        if (sound)
            sound->Finish();
    }
    // A video's length is the larger of the header's count and the last shown frame plus one: a
    // header of 100 with the last packet at frame 96 stays 100. An audio stream counts whole
    // sample blocks, so 4000 bytes in blocks of 4 make 1000.
    for (auto& stream : file.streams) {
        AVISTREAMINFO& info = stream->info;
        if (info.fccType == streamtypeVIDEO)
            info.dwLength = stream->shows_from.empty()
                                ? 0
                                : std::max(info.dwLength, static_cast<DWORD>(stream->shows_from.back() + 1));
        else
            info.dwLength = static_cast<DWORD>(stream->pcm.size() / info.dwSampleSize);
        info.dwSuggestedBufferSize = info.dwSampleSize ? 16384 : 0;
    }
    return AVIERR_OK;
}

// Size, rate and length come from the first video stream; a file with sound only leaves them as
// they were.
void FillFileInfo(AviFile& file, const AVFormatContext* ctx) {
    AVIFILEINFO& info = file.info;
    info.dwStreams = static_cast<DWORD>(file.streams.size());
    for (const auto& stream : file.streams) {
        if (stream->info.fccType != streamtypeVIDEO)
            continue;
        info.dwWidth = static_cast<DWORD>(stream->info.rcFrame.right);
        info.dwHeight = static_cast<DWORD>(stream->info.rcFrame.bottom);
        info.dwScale = stream->info.dwScale;
        info.dwRate = stream->info.dwRate;
        info.dwLength = stream->info.dwLength;
        break;
    }
    const char* kind = ctx->iformat && ctx->iformat->long_name ? ctx->iformat->long_name : "";
    std::strncpy(info.szFileType, kind, sizeof(info.szFileType) - 1);
}

// The length itself is accepted, so that the end of a stream can be turned into a time.
bool Valid(const AVISTREAMINFO& info, LONG sample) {
    return sample >= 0 && static_cast<DWORD>(sample) <= info.dwLength;
}

} // namespace

void AVIFileInit() {
    ++g_init_count;
}

void AVIFileExit() {
    if (g_init_count > 0)
        --g_init_count;
}

HRESULT AVIFileOpen(PAVIFILE* out, const char* path, UINT mode, void* handler) {
    (void)mode;
    (void)handler;
    if (!out)
        return AVIERR_FILEOPEN;
    *out = nullptr;
    if (!path || !*path)
        return AVIERR_FILEOPEN;
    // Without FFmpeg's libraries no reader knows any file.
    if (!LoadFfmpeg())
        return AVIERR_BADFORMAT;
    // Runs once, and only after LoadFfmpeg has succeeded, because it already calls through the
    // table.
    static const bool quiet = [] {
        Ffmpeg().av_log_set_level(AV_LOG_QUIET); // failures reach the user through the callers' own reports
        return true;
    }();
    (void)quiet;
    const std::string name = Utf8From1252(path);
    // Checked apart from the open below, so that a missing or unreadable file answers
    // AVIERR_FILEOPEN and one FFmpeg does not understand AVIERR_BADFORMAT.
    if (::access(name.c_str(), R_OK) != 0)
        return AVIERR_FILEOPEN;
    AVFormatContext* ctx = nullptr;
    // On failure FFmpeg frees the context itself, so there is nothing to close here.
    if (Ffmpeg().avformat_open_input(&ctx, name.c_str(), nullptr, nullptr) < 0)
        return AVIERR_BADFORMAT;
    auto file = std::make_unique<AviFile>();
    HRESULT result =
        Ffmpeg().avformat_find_stream_info(ctx, nullptr) < 0 ? AVIERR_BADFORMAT : ReadStreams(ctx, *file);
    if (result == AVIERR_OK)
        FillFileInfo(*file, ctx);
    // Needed on success and failure alike. The streams hold their own packets, parameters and PCM
    // and no longer need the container.
    Ffmpeg().avformat_close_input(&ctx);
    if (result != AVIERR_OK)
        return result;
    *out = file.release();
    return AVIERR_OK;
}

HRESULT AVIFileInfo(PAVIFILE file, AVIFILEINFO* info, LONG size) {
    if (!file || !info || size <= 0)
        return AVIERR_BADFORMAT;
    // Copies no more than the caller's size, so a caller with a shorter structure gets its leading
    // fields.
    std::memcpy(info, &file->info, std::min<size_t>(static_cast<size_t>(size), sizeof(AVIFILEINFO)));
    return AVIERR_OK;
}

// Gives up one reference and answers how many remain. At zero the file goes, with its streams and
// their packets and sound.
uint32_t AVIFileRelease(PAVIFILE file) {
    if (!file)
        return 0;
    if (--file->references > 0)
        return file->references;
    delete file;
    return 0;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index) {
    if (!stream)
        return AVIERR_NODATA;
    *stream = nullptr;
    if (!file || index < 0)
        return AVIERR_NODATA;
    // The index counts only streams of the wanted type: type audio with index 0 is the first
    // sound, even if a video stream comes before it. Type 0 counts all streams.
    LONG seen = 0;
    for (auto& s : file->streams) {
        if (type != 0 && s->info.fccType != type)
            continue;
        if (seen++ == index) {
            // Each stream handle given out counts as a reference, to be returned through
            // AVIStreamRelease.
            ++file->references;
            *stream = s.get();
            return AVIERR_OK;
        }
    }
    return AVIERR_NODATA;
}

uint32_t AVIStreamRelease(PAVISTREAM stream) {
    return stream ? AVIFileRelease(stream->file) : 0;
}

HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info, LONG size) {
    if (!stream || !info || size <= 0)
        return AVIERR_NODATA;
    std::memcpy(info, &stream->info, std::min<size_t>(static_cast<size_t>(size), sizeof(AVISTREAMINFO)));
    return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM stream) {
    return stream ? static_cast<LONG>(stream->info.dwStart) : -1;
}

LONG AVIStreamLength(PAVISTREAM stream) {
    return stream ? static_cast<LONG>(stream->info.dwLength) : -1;
}

LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample) {
    if (!stream || !Valid(stream->info, sample))
        return -1;
    const AVISTREAMINFO& info = stream->info;
    // Worked out in 64 bits, as the product can exceed 32. Sample 45 at 15 frames a second is 3000
    // ms.
    return static_cast<LONG>(static_cast<int64_t>(sample) * info.dwScale * 1000 / info.dwRate);
}

LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG ms) {
    if (!stream || ms < 0)
        return -1;
    const AVISTREAMINFO& info = stream->info;
    // Rounds down: at 15 frames a second 100 ms is 1.5 frames and gives sample 1. A time at or
    // past the end answers -1.
    const int64_t sample =
        static_cast<int64_t>(ms) * info.dwRate / (static_cast<int64_t>(info.dwScale) * 1000);
    return sample < info.dwLength ? static_cast<LONG>(sample) : -1;
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, void* format, LONG* size) {
    (void)position;
    if (!stream || !size || stream->info.fccType != streamtypeAUDIO)
        return AVIERR_NODATA;
    // Without a buffer the call only tells the size needed.
    if (!format) {
        *size = sizeof(WAVEFORMATEX);
        return AVIERR_OK;
    }
    std::memcpy(format, &stream->format,
                std::min<size_t>(static_cast<size_t>(std::max(*size, 0)), sizeof(WAVEFORMATEX)));
    *size = sizeof(WAVEFORMATEX);
    return AVIERR_OK;
}

HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG bytes, LONG* bytes_read,
                      LONG* samples_read) {
    if (bytes_read)
        *bytes_read = 0;
    if (samples_read)
        *samples_read = 0;
    if (!stream || stream->info.fccType != streamtypeAUDIO || start < 0 || samples < 0)
        return AVIERR_FILEREAD;
    const LONG size = static_cast<LONG>(stream->info.dwSampleSize);
    // Cut to what is left of the stream: 200 samples asked from 900 of 1000 give 100, and a start
    // past the end gives 0.
    LONG n = std::min<LONG>(samples, std::max<LONG>(static_cast<LONG>(stream->info.dwLength) - start, 0));
    // A null buffer copies nothing; the counts then say what the request covers.
    if (buffer) {
        n = std::min<LONG>(n, bytes / size);
        std::memcpy(buffer, stream->pcm.data() + static_cast<size_t>(start) * size,
                    static_cast<size_t>(n) * size);
    }
    if (bytes_read)
        *bytes_read = n * size;
    if (samples_read)
        *samples_read = n;
    return AVIERR_OK;
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted) {
    (void)wanted; // every frame is given in the one 32-bit format
    if (!stream || stream->info.fccType != streamtypeVIDEO)
        return nullptr;
    auto reader = std::make_unique<AviFrameReader>();
    reader->stream = stream;
    reader->codec = OpenDecoder(stream->parameters.get());
    reader->frame.reset(Ffmpeg().av_frame_alloc());
    if (!reader->codec || !reader->frame)
        return nullptr;
    // Taken only once the reader is complete, so the failed returns above have no reference to
    // give back. AVIStreamGetFrameClose returns it.
    ++stream->file->references;
    return reader.release();
}

namespace {

// Converts the decoded picture to BGRA behind a header in dib. When no scaler can be made, shown
// stays unchanged and the caller goes on to its null answer.
void ShowFrame(AviFrameReader& r, LONG position) {
    const AVFrame* f = r.frame.get();
    // Reuses the scaler while size and pixel format stay the same and replaces it when they
    // change, so its old pointer must not be kept.
    r.scaler = Ffmpeg().sws_getCachedContext(r.scaler, f->width, f->height,
                                             static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!r.scaler)
        return;
    // Four bytes a pixel need no padding: 320 x 240 has rows of 1280 bytes and 307200 bytes of
    // pixels.
    const size_t row = static_cast<size_t>(f->width) * 4;
    r.dib.assign(kDibHeader + row * f->height, 0);
    BITMAPINFOHEADER header;
    header.biWidth = f->width;
    header.biHeight = -f->height; // rows top-down, as the scaler writes them
    header.biBitCount = 32;
    header.biSizeImage = static_cast<DWORD>(row * f->height);
    std::memcpy(r.dib.data(), &header, kDibHeader);
    uint8_t* out[4] = {r.dib.data() + kDibHeader, nullptr, nullptr, nullptr};
    const int stride[4] = {static_cast<int>(row), 0, 0, 0};
    Ffmpeg().sws_scale(r.scaler, f->data, f->linesize, 0, f->height, out, stride);
    r.shown = position;
}

// The key packet at or before a packet: decoding starts there.
size_t KeyBefore(const AviStream& stream, size_t packet) {
    for (size_t i = packet; i > 0; --i) {
        if (stream.packets[i]->flags & AV_PKT_FLAG_KEY)
            return i;
    }
    return 0;
}

} // namespace

// The result points into the reader's own buffer: it holds until the next call that shows another
// frame, or until the reader is closed.
const BITMAPINFOHEADER* AVIStreamGetFrame(PGETFRAME reader, LONG position) {
    if (!reader || position < 0 || static_cast<DWORD>(position) >= reader->stream->info.dwLength)
        return nullptr;
    AviFrameReader& r = *reader;
    // The packet whose picture is shown at the position (the last one at or
    // before it). Counters and `shown` count packets: the decoder gives one
    // picture a packet.
    const std::vector<LONG>& shows = r.stream->shows_from;
    // With packets shown from frames 0, 1 and 4, position 3 finds the entry 4 and steps back to
    // packet 1, which stays on screen through frame 3. A position before the first packet's frame
    // has no picture.
    const auto after = std::upper_bound(shows.begin(), shows.end(), position);
    if (after == shows.begin())
        return nullptr;
    const LONG target = static_cast<LONG>(after - shows.begin() - 1);
    if (target != r.shown) {
        const size_t key = KeyBefore(*r.stream, static_cast<size_t>(target));
        // Decoding simply goes on when the target lies ahead and no later key packet offers a
        // shortcut. With next_frame 10, target 12 and key 8 it continues; target 40 with key 36
        // restarts at 36. Going back, or having sent the end, also forces a restart, as a drained
        // decoder accepts no packets until it is flushed.
        if (r.draining || target < r.next_frame || static_cast<LONG>(key) > r.next_frame) {
            Ffmpeg().avcodec_flush_buffers(r.codec.get());
            r.next_packet = key;
            r.next_frame = static_cast<LONG>(key);
            r.draining = false;
        }
        const auto& packets = r.stream->packets;
        while (r.shown != target) {
            // Pictures are taken out before another packet is sent. Those before the target are
            // decoded, because later ones build on them, but not converted.
            const int got = Ffmpeg().avcodec_receive_frame(r.codec.get(), r.frame.get());
            if (got == 0) {
                if (r.next_frame++ == target)
                    ShowFrame(r, target);
                continue;
            }
            // EAGAIN means the decoder wants more input. Any other answer, such as the end after
            // draining, means the target will not come.
            if (got != AVERROR(EAGAIN) || r.draining)
                return nullptr;
            if (r.next_packet < packets.size()) {
                if (Ffmpeg().avcodec_send_packet(r.codec.get(), packets[r.next_packet++].get()) < 0)
                    ++r.next_frame; // a frame that cannot be decoded still takes its place
            } else {
                // All packets are sent, but the decoder may still hold the last pictures; the null
                // packet makes it release them.
                r.draining = true;
                Ffmpeg().avcodec_send_packet(r.codec.get(), nullptr);
            }
        }
    }
    return reinterpret_cast<const BITMAPINFOHEADER*>(r.dib.data());
}

HRESULT AVIStreamGetFrameClose(PGETFRAME reader) {
    if (!reader)
        return AVIERR_OK;
    Ffmpeg().sws_freeContext(reader->scaler);
    // Fetched before the reader goes. The file is released last, since that may delete the stream
    // the reader used.
    AviFile* file = reader->stream->file;
    delete reader;
    AVIFileRelease(file);
    return AVIERR_OK;
}

HDRAWDIB DrawDibOpen() {
    return new AviDraw;
}

BOOL DrawDibClose(HDRAWDIB draw) {
    delete draw;
    return draw ? TRUE : FALSE;
}

BOOL DrawDibDraw(HDRAWDIB draw, HDC hdc, int x, int y, int dx, int dy, const BITMAPINFOHEADER* dib,
                 const void* bits, int sx, int sy, int sdx, int sdy, UINT flags) {
    (void)flags;
    if (!draw || !dib)
        return FALSE;
    BITMAPINFO info{};
    info.bmiHeader = *dib;
    const int width = dib->biWidth;
    // A negative height marks rows stored top-down, as in the frames made by ShowFrame; the source
    // size needs the plain number.
    const int height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
    // A negative source width or height stands for the whole picture.
    if (sdx < 0)
        sdx = width;
    if (sdy < 0)
        sdy = height;
    // Without separate bits the pixels are taken from right behind the header, which is how
    // AVIStreamGetFrame lays out its result.
    if (!bits)
        bits = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
    return StretchDIBits(hdc, x, y, dx, dy, sx, sy, sdx, sdy, bits, &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

} // namespace plat
