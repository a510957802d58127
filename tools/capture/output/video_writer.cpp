// libavformat writes the container through callbacks on the temporary file's
// descriptor (positioned writes, so the muxer may seek back to fill in sizes),
// and MP4's moov index is moved to the front at the end (faststart), which
// reads the file back through a second, read-only context: a page can start
// playing before the whole file is loaded.
// libav's own log is silenced; every failure comes back as one line. Every
// libav function is called through the table of the libraries loaded at run
// time.
#include "output/video_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "output/atomic_file.h"
#include "output/run_files.h"
#include "output/video_libraries.h"

namespace {

// The loaded libraries' functions; filled before the first sink opens.
const VideoLibraries &av = videoLibraries();

// The buffer type of libavformat's write callback, const from version 61 on.
#if LIBAVFORMAT_VERSION_MAJOR < 61
using WrittenBytes = uint8_t *;
#else
using WrittenBytes = const uint8_t *;
#endif

const int ioBufferBytes = 1 << 16;

std::string libavText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof text);
    return text;
}

// A position in the temporary file, for the writing context or a reader.
struct FilePosition {
    int descriptor = -1;
    int64_t at = 0;
    int failure = 0;  // errno of the first failed write
};

int writeAt(void *opaque, WrittenBytes data, int size) {
    auto *position = static_cast<FilePosition *>(opaque);
    for (int done = 0; done < size;) {
        ssize_t written = pwrite(position->descriptor, data + done,
                                 static_cast<std::size_t>(size - done), position->at);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            position->failure = written < 0 ? errno : EIO;
            return AVERROR(position->failure);
        }
        done += static_cast<int>(written);
        position->at += written;
    }
    return size;
}

int readAt(void *opaque, uint8_t *data, int size) {
    auto *position = static_cast<FilePosition *>(opaque);
    ssize_t got = pread(position->descriptor, data, static_cast<std::size_t>(size), position->at);
    if (got < 0) {
        return AVERROR(errno);
    }
    if (got == 0) {
        return AVERROR_EOF;
    }
    position->at += got;
    return static_cast<int>(got);
}

int64_t seekTo(void *opaque, int64_t offset, int whence) {
    auto *position = static_cast<FilePosition *>(opaque);
    struct stat info = {};
    if ((whence & AVSEEK_SIZE) != 0 || (whence & ~AVSEEK_FORCE) == SEEK_END) {
        if (fstat(position->descriptor, &info) != 0) {
            return AVERROR(errno);
        }
    }
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return info.st_size;
        case SEEK_SET: position->at = offset; break;
        case SEEK_CUR: position->at += offset; break;
        case SEEK_END: position->at = info.st_size + offset; break;
        default: return AVERROR(EINVAL);
    }
    return position->at;
}

AVIOContext *openContext(FilePosition *position, bool writing) {
    auto *buffer = static_cast<unsigned char *>(av.av_malloc(ioBufferBytes));
    if (buffer == nullptr) {
        return nullptr;
    }
    AVIOContext *context =
        av.avio_alloc_context(buffer, ioBufferBytes, writing ? 1 : 0, position,
                              writing ? nullptr : readAt, writing ? writeAt : nullptr, seekTo);
    if (context == nullptr) {
        av.av_free(buffer);
    }
    return context;
}

void closeContext(AVIOContext *&context) {
    if (context != nullptr) {
        av.av_freep(&context->buffer);
        av.avio_context_free(&context);
    }
}

// The muxer opens the file again, by name, only to read it back for
// faststart; it gets a reader of its own on the temporary, which the tool
// holds open for writing only.
int openReader(AVFormatContext *format, AVIOContext **context, const char *, int flags,
               AVDictionary **) {
    const auto *file = static_cast<const AtomicFile *>(format->opaque);
    if ((flags & AVIO_FLAG_WRITE) != 0) {
        return AVERROR(EPERM);
    }
    int descriptor = openat(runDirectory(), file->temporaryName, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return AVERROR(errno);
    }
    auto *reader = new FilePosition{descriptor};
    *context = openContext(reader, false);
    if (*context == nullptr) {
        close(descriptor);
        delete reader;
        return AVERROR(ENOMEM);
    }
    return 0;
}

int closeReader(AVFormatContext *, AVIOContext *context) {
    auto *reader = static_cast<FilePosition *>(context->opaque);
    close(reader->descriptor);
    delete reader;
    closeContext(context);
    return 0;
}

}  // namespace

struct VideoSink::Encoder {
    AtomicFile file;
    FilePosition position;
    AVIOContext *io = nullptr;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *picture = nullptr;
    AVPacket *packet = nullptr;

    ~Encoder() {
        av.av_packet_free(&packet);
        av.av_frame_free(&picture);
        av.avcodec_free_context(&codec);
        av.avformat_free_context(format);
        closeContext(io);
        discardAtomicFile(file);
    }

    // The reason for a failed libav call: the file's own error where a write
    // failed, else libav's text.
    std::string failure(const char *what, int code) const {
        if (position.failure != 0) {
            return "cannot write '" + file.target + "': " + std::strerror(position.failure);
        }
        return std::string("cannot ") + what + " '" + file.target + "': " + libavText(code);
    }

    // Creates the temporary file and writes the container's header, with the
    // index to be moved to the front at the end where faststart.
    bool startFile(const std::string &path, bool faststart, std::string &error);

    // Moves every packet the encoder has ready into the container.
    bool drain(std::string &error) const {
        for (;;) {
            int status = av.avcodec_receive_packet(codec, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
                return true;
            }
            if (status < 0) {
                error = failure("encode the video for", status);
                return false;
            }
            av.av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            status = av.av_interleaved_write_frame(format, packet);
            if (status < 0) {
                error = failure("write", status);
                return false;
            }
        }
    }
};

int videoRateFactor(VideoCodec codec, int quality) {
    return codec == VideoCodec::h264 ? 51 - (quality * 40 + 50) / 100
                                     : 63 - (quality * 50 + 50) / 100;
}

long flightFrameShown(const FlightTiming &timing, long shown) {
    long step =
        shown * 1000 / (static_cast<long>(timing.framesPerSecond) * FlightTiming::stepMilliseconds);
    return std::min(step, timing.frames - 1);
}

long videoFrameCount(const FlightTiming &timing) {
    long perSecond = timing.framesPerSecond;
    return (timing.totalMilliseconds() * perSecond + 999) / 1000;
}

VideoSink::VideoSink(VideoCodec codec, int chosenQuality, int chosenEffort,
                     const FlightTiming &flightTiming, VideoEncoderLimits chosenLimits)
    : kind(codec), quality(chosenQuality), effort(chosenEffort), timing(flightTiming),
      limits(chosenLimits) {}

VideoSink::~VideoSink() = default;

namespace {

// The encoder's settings beyond the picture: the rate factor, and the effort
// as x264's ten presets, ultrafast to placebo, or as libvpx's speed: its
// "realtime" mode at speeds 8 to 5 for efforts 0 to 3, its "good" mode at 5
// to 0 for efforts 4 to 9 (a speed above 5 is 5 there); VP9 at constant
// quality, with no bit rate.
bool setCodecOptions(AVCodecContext *codec, VideoCodec kind, int rateFactor, int effort,
                     int lookahead) {
    void *settings = codec->priv_data;
    if (kind == VideoCodec::h264) {
        const char *presets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                 "medium",    "slow",      "slower",   "veryslow", "placebo"};
        return av.av_opt_set_int(settings, "crf", rateFactor, 0) >= 0 &&
               av.av_opt_set(settings, "preset", presets[effort], 0) >= 0 &&
               (lookahead < 0 || av.av_opt_set_int(settings, "rc-lookahead", lookahead, 0) >= 0);
    }
    codec->bit_rate = 0;
    bool realtime = effort < 4;
    return av.av_opt_set_int(settings, "crf", rateFactor, 0) >= 0 &&
           (lookahead < 0 || av.av_opt_set_int(settings, "lag-in-frames", lookahead, 0) >= 0) &&
           av.av_opt_set(settings, "deadline", realtime ? "realtime" : "good", 0) >= 0 &&
           av.av_opt_set_int(settings, "cpu-used", realtime ? 8 - effort : 9 - effort, 0) >= 0 &&
           av.av_opt_set_int(settings, "row-mt", 1, 0) >= 0;
}

}  // namespace

namespace {

// The encoder for pictures of planes' size, 4:2:0 in BT.709's limited range,
// framesPerSecond frames a second, opened; libav's status otherwise.
int startCodec(AVCodecContext *c, const AVCodec *found, VideoCodec kind, const PlaneSize &planes,
               int framesPerSecond, int quality, int effort, VideoEncoderLimits limits,
               bool globalHeader) {
    c->width = planes.width;
    c->height = planes.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, framesPerSecond};
    c->framerate = {framesPerSecond, 1};
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->thread_count = limits.threads;
    if (globalHeader) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (!setCodecOptions(c, kind, videoRateFactor(kind, quality), effort, limits.lookahead)) {
        return AVERROR(EINVAL);
    }
    return av.avcodec_open2(c, found, nullptr);
}

}  // namespace

bool VideoSink::Encoder::startFile(const std::string &path, bool faststart, std::string &error) {
    if (!openAtomicFile(path, file, error)) {
        return false;
    }
    position.descriptor = file.descriptor;
    io = openContext(&position, true);
    if (io == nullptr) {
        error = "not enough memory to encode the video '" + path + "'";
        return false;
    }
    format->pb = io;
    format->opaque = &file;
    format->io_open = openReader;
    format->io_close2 = closeReader;
    // The name only labels the file for the muxer; it reads the temporary through openReader.
    format->url = av.av_strdup(path.c_str());
    // The same frames give the same file: no random identifiers (WebM's
    // segment and track UIDs) or version strings.
    format->flags |= AVFMT_FLAG_BITEXACT;
    AVDictionary *muxing = nullptr;
    if (faststart) {
        av.av_dict_set(&muxing, "movflags", "+faststart", 0);
    }
    int status = av.avformat_write_header(format, &muxing);
    av.av_dict_free(&muxing);
    if (status < 0) {
        error = failure("write", status);
        return false;
    }
    return true;
}

bool VideoSink::open(const std::string &path, int width, int height, std::string &error) {
    if (!loadVideoLibraries(error)) {
        return false;
    }
    av.av_log_set_level(AV_LOG_QUIET);
    bool h264 = kind == VideoCodec::h264;
    const char *encoderName = h264 ? "libx264" : "libvpx-vp9";
    const AVCodec *found = av.avcodec_find_encoder_by_name(encoderName);
    if (found == nullptr) {
        error =
            std::string("this libavcodec has no ") + encoderName + " encoder for '" + path + "'";
        return false;
    }
    encoder = std::make_unique<Encoder>();
    Encoder &e = *encoder;
    e.file.target = path;
    // x264 takes 4:2:0 pictures of even sizes only.
    planes = planeSizeFor(width, height, h264);
    int status =
        av.avformat_alloc_output_context2(&e.format, nullptr, h264 ? "mp4" : "webm", nullptr);
    e.codec = av.avcodec_alloc_context3(found);
    e.picture = av.av_frame_alloc();
    e.packet = av.av_packet_alloc();
    if (status < 0 || e.codec == nullptr || e.picture == nullptr || e.packet == nullptr) {
        error = "not enough memory to encode the video '" + path + "'";
        encoder.reset();
        return false;
    }
    status = startCodec(e.codec, found, kind, planes, timing.framesPerSecond, quality, effort,
                        limits, (e.format->oformat->flags & AVFMT_GLOBALHEADER) != 0);
    if (status < 0) {
        error = e.failure("start the encoder for", status);
        encoder.reset();
        return false;
    }
    e.picture->format = e.codec->pix_fmt;
    e.picture->width = e.codec->width;
    e.picture->height = e.codec->height;
    e.stream = av.avformat_new_stream(e.format, nullptr);
    if (e.stream == nullptr || av.av_frame_get_buffer(e.picture, 0) < 0 ||
        av.avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0) {
        error = "not enough memory to encode the video '" + path + "'";
        encoder.reset();
        return false;
    }
    e.stream->time_base = e.codec->time_base;
    e.stream->avg_frame_rate = e.codec->framerate;
    if (!e.startFile(path, h264, error)) {
        encoder.reset();
        return false;
    }
    return true;
}

bool VideoSink::encodeFrame(const Frame &frame, const Frame *, std::vector<unsigned char> &bytes,
                            std::string &) {
    convertToPlanes(frame, planes, bytes);
    return true;
}

bool VideoSink::writeFrame(const Frame &frame, const std::vector<unsigned char> &bytes,
                           std::string &error) {
    Encoder &e = *encoder;
    int status = av.av_frame_make_writable(e.picture);
    if (status < 0) {
        error = e.failure("encode the video for", status);
        return false;
    }
    // The planes are packed; the encoder's picture has its own row strides.
    const unsigned char *plane = bytes.data();
    for (int p = 0; p < 3; ++p) {
        auto width = static_cast<std::size_t>(p == 0 ? planes.width : planes.chromaWidth());
        int height = p == 0 ? planes.height : planes.chromaHeight();
        for (int y = 0; y < height; ++y) {
            std::memcpy(e.picture->data[p] +
                            static_cast<std::ptrdiff_t>(y) * e.picture->linesize[p],
                        plane + static_cast<std::size_t>(y) * width, width);
        }
        plane += width * static_cast<std::size_t>(height);
    }
    // The frame is sent once for each of the video's frames that shows it:
    // none for a step the rate passes over, more for one it repeats, and
    // the last through the hold (the encoder codes a repeat in a few bytes).
    long end = videoFrameCount(timing);
    for (; shown < end && flightFrameShown(timing, shown) == frame.number; ++shown) {
        status = av.av_frame_make_writable(e.picture);
        e.picture->pts = shown;
        if (status >= 0) {
            status = av.avcodec_send_frame(e.codec, e.picture);
        }
        if (status < 0) {
            error = e.failure("encode the video for", status);
            return false;
        }
        if (!e.drain(error)) {
            return false;
        }
    }
    return true;
}

bool VideoSink::finish(std::string &error) {
    Encoder &e = *encoder;
    int status = av.avcodec_send_frame(e.codec, nullptr);
    if (status < 0) {
        error = e.failure("encode the video for", status);
        encoder.reset();
        return false;
    }
    if (!e.drain(error)) {
        encoder.reset();
        return false;
    }
    status = av.av_write_trailer(e.format);
    av.avio_flush(e.io);
    if (status < 0 || e.io->error < 0 || e.position.failure != 0) {
        error = e.failure("write", status < 0 ? status : e.io->error);
        encoder.reset();
        return false;
    }
    bool committed = commitAtomicFile(e.file, error);
    encoder.reset();
    return committed;
}

void VideoSink::discard() { encoder.reset(); }
