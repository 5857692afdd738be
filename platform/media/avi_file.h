#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

// Video files and their streams, read and decoded by FFmpeg's libraries
// (every container and codec they carry), under the calls of the AVI file
// library that the animation player makes.
//
// A file is opened whole: its packets are indexed and its sound is decoded
// to 16-bit PCM at open, so a stream reads any sample or frame in any order
// afterwards (animation clips are short). A stream whose codec has no
// decoder here is not offered; a file with a video stream that cannot be
// decoded fails to open with AVIERR_BADFORMAT.
//
// Samples: a video stream's sample is a frame (dwScale / dwRate seconds
// each); an audio stream's sample is one PCM frame of every channel
// (dwSampleSize bytes). Streams start at sample 0. GUI thread only.
namespace plat {

using HRESULT = int32_t;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066);
constexpr HRESULT AVIERR_MEMORY = static_cast<HRESULT>(0x80044067);
constexpr HRESULT AVIERR_FILEREAD = static_cast<HRESULT>(0x8004406D);
constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x8004406F);
constexpr HRESULT AVIERR_NODATA = static_cast<HRESULT>(0x80044073);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}
constexpr DWORD streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
constexpr DWORD streamtypeAUDIO = MakeFourCC('a', 'u', 'd', 's');
constexpr UINT OF_READ = 0;

struct AviFile;
struct AviStream;
struct AviFrameReader;
struct AviDraw;
using PAVIFILE = AviFile*;
using PAVISTREAM = AviStream*;
using PGETFRAME = AviFrameReader*;
using HDRAWDIB = AviDraw*;

// The file information (108 bytes, as the size query reads it).
struct AVIFILEINFO {
    DWORD dwMaxBytesPerSec = 0;
    DWORD dwFlags = 0;
    DWORD dwCaps = 0;
    DWORD dwStreams = 0;
    DWORD dwSuggestedBufferSize = 0;
    DWORD dwWidth = 0; // the first video stream's frame size; 0 without video
    DWORD dwHeight = 0;
    DWORD dwScale = 0;
    DWORD dwRate = 0;
    DWORD dwLength = 0; // the first video stream's length in frames
    DWORD dwEditCount = 0;
    char szFileType[64] = {};
};
static_assert(sizeof(AVIFILEINFO) == 108);

struct AVISTREAMINFO {
    DWORD fccType = 0; // streamtypeVIDEO or streamtypeAUDIO
    DWORD fccHandler = 0;
    DWORD dwFlags = 0;
    DWORD dwCaps = 0;
    WORD wPriority = 0;
    WORD wLanguage = 0;
    DWORD dwScale = 1; // a sample lasts dwScale / dwRate seconds
    DWORD dwRate = 1;
    DWORD dwStart = 0;
    DWORD dwLength = 0; // samples
    DWORD dwInitialFrames = 0;
    DWORD dwSuggestedBufferSize = 0;
    DWORD dwQuality = 0;
    DWORD dwSampleSize = 0; // bytes per sample; 0 for video (samples vary)
    RECT rcFrame{};
    DWORD dwEditCount = 0;
    DWORD dwFormatChangeCount = 0;
    char szName[64] = {};
};

// The calls count their users; AVIFileExit ends what the last AVIFileInit
// began. Opening works without them.
void AVIFileInit();
void AVIFileExit();

// Opens the file at path for reading. AVIERR_FILEOPEN when it cannot be
// read, AVIERR_BADFORMAT when no reader knows it or its video cannot be
// decoded, AVIERR_NODATA when it has no stream to offer.
HRESULT AVIFileOpen(PAVIFILE* file, const char* path, UINT mode, void* handler);
HRESULT AVIFileInfo(PAVIFILE file, AVIFILEINFO* info, LONG size);
// Drops one reference; answers the references left (the file closes at 0,
// streams and frame readers hold their own).
uint32_t AVIFileRelease(PAVIFILE file);

// The index-th stream (of type, or of any type when type is 0);
// AVIERR_NODATA past the last.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
uint32_t AVIStreamRelease(PAVISTREAM stream);
HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info, LONG size);
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
// Milliseconds from the stream's start to a sample's start, and the sample
// that plays at a time (-1 before the start or past the end).
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG ms);

// An audio stream's format (a WAVEFORMATEX of 16-bit PCM). With a null
// format only *size is set.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, void* format, LONG* size);
// Reads up to samples samples from start into buffer (at most bytes
// bytes), answering the bytes and samples read; reading at or past the end
// reads 0 samples.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG bytes, LONG* bytes_read,
                      LONG* samples_read);

// The decoder of a video stream's frames, each a packed DIB (header, then
// 32-bit rows top-down). wanted null: that format. Null for a stream that
// is not video.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted);
// The frame at position, valid until the next call; null outside the
// stream or when it cannot be decoded.
const BITMAPINFOHEADER* AVIStreamGetFrame(PGETFRAME reader, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME reader);

// Drawing frames: DrawDibDraw stretches the packed DIB (bits null: behind
// its header) from the source rectangle (a width or height of -1: the whole
// frame) to the destination rectangle.
HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB draw);
BOOL DrawDibDraw(HDRAWDIB draw, HDC hdc, int x, int y, int dx, int dy, const BITMAPINFOHEADER* dib,
                 const void* bits, int sx, int sy, int sdx, int sdy, UINT flags);

} // namespace plat
