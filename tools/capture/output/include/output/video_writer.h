// Writes the flight as a video for slides and pages: H.264 in MP4 or VP9 in
// WebM, 4:2:0, at 25, 30, 50 or 60 frames a second, through libavcodec and
// libavformat. The workers convert frames to the codec's planes; the writer
// thread feeds them to the encoder, which runs its own threads, in order,
// each step as often as the rate shows it and the last one repeated through
// the hold. An AnimationSink,
// made by the command line's format table for a .mp4 or .webm file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/animation_sink.h"
#include "output/video_planes.h"

enum class VideoCodec { h264, vp9 };

// What the encoder may hold: its threads (0: as many as it finds useful) and
// the frames it looks ahead (x264's rc-lookahead, libvpx's lag; -1: its own
// default for the effort). Fewer of either hold less memory and change the
// video's bytes, not its quality setting.
struct VideoEncoderLimits {
    int threads = 0;
    int lookahead = -1;
};

class VideoSink : public AnimationSink {
public:
    // quality: 0 to 100, mapped to the codec's constant rate factor; effort:
    // 0 (fastest) to 9 (smallest).
    VideoSink(VideoCodec codec, int quality, int effort, const FlightTiming &timing,
              VideoEncoderLimits limits = {});
    ~VideoSink() override;
    VideoSink(const VideoSink &) = delete;
    VideoSink &operator=(const VideoSink &) = delete;

    // Sets up the encoder and creates the file under a temporary name.
    bool open(const std::string &path, int width, int height, std::string &error) override;
    bool encodeFrame(const Frame &frame, const Frame *previous, std::vector<unsigned char> &bytes,
                     std::string &error) override;
    bool writeFrame(const Frame &frame, const std::vector<unsigned char> &bytes,
                    std::string &error) override;
    // Drains the encoder, ends the container and gives the file its name.
    bool finish(std::string &error) override;
    // Removes the unfinished file.
    void discard() override;

    struct Encoder;

private:
    VideoCodec kind;
    int quality;
    int effort;
    FlightTiming timing;
    long shown = 0;  // the video's frames sent to the encoder
    VideoEncoderLimits limits;
    PlaneSize planes;
    std::unique_ptr<Encoder> encoder;
};

// The constant rate factor for quality 0 to 100: x264's 51 to 11 and VP9's
// 63 to 13, so quality 70 gives x264's own default of 23.
int videoRateFactor(VideoCodec codec, int quality);

// The flight's frame the video shows as its frame `shown`, and the video's
// length in frames: each frame shows the step due at its start, and the last
// step lasts through the hold.
long flightFrameShown(const FlightTiming &timing, long shown);
long videoFrameCount(const FlightTiming &timing);
