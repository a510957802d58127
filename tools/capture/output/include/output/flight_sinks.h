// The flight as one animation file, GIF, WebP or APNG: an AnimationSink that makes
// the file under a temporary name, writes the format's start, appends the
// frames the workers encoded in order, ends the file and only then gives it
// its name. Used by the command line's format table for --animate.
#pragma once

#include <string>
#include <vector>

#include "encode/apng_encoder.h"
#include "encode/gif_encoder.h"
#include "encode/webp_encoder.h"
#include "output/animation_sink.h"
#include "output/atomic_file.h"

// What the formats written as one growing file share; they differ in their
// start, their frames and their end.
class FlightSink : public AnimationSink {
public:
    explicit FlightSink(const FlightTiming &flightTiming) : timing(flightTiming) {}
    ~FlightSink() override;
    FlightSink(const FlightSink &) = delete;
    FlightSink &operator=(const FlightSink &) = delete;

    // Creates the file (under a temporary name) and writes the format's start.
    [[nodiscard]] bool open(const std::string &path, int width, int height,
                            std::string &error) override;
    [[nodiscard]] bool writeFrame(const Frame &frame, const std::vector<unsigned char> &bytes,
                                  std::string &error) override;
    // Writes the format's end and gives the file its name.
    [[nodiscard]] bool finish(std::string &error) override;
    void discard() override;

protected:
    // How long frame `number` is shown: 20 ms (50 frames a second, the fastest
    // rate GIF viewers honour), the assembled logo held longer.
    int frameMilliseconds(long number) const { return timing.frameMilliseconds(number); }
    // Whether frame `number` is the flight's last.
    bool isLast(long number) const { return number == timing.frames - 1; }
    const FlightTiming timing;
    // The format's start, and its end written to the file of `written` bytes.
    [[nodiscard]] virtual bool start(int width, int height, std::vector<unsigned char> &bytes,
                                     std::string &error) = 0;
    [[nodiscard]] virtual bool end(AtomicFile &output, unsigned long long written,
                                   std::string &error) = 0;

private:
    AtomicFile file;
    unsigned long long length = 0;  // bytes written so far
};

class GifFlightSink : public FlightSink {
public:
    GifFlightSink(const FlightTiming &flightTiming, const GifPalette &palette,
                  const GifCoding &coding)
        : FlightSink(flightTiming), colours(palette), gif(coding) {}
    [[nodiscard]] bool encodeFrame(const Frame &frame, const Frame *previous,
                                   std::vector<unsigned char> &bytes, std::string &error) override;

private:
    [[nodiscard]] bool start(int width, int height, std::vector<unsigned char> &bytes,
                             std::string &error) override;
    [[nodiscard]] bool end(AtomicFile &output, unsigned long long written,
                           std::string &error) override;
    GifPalette colours;
    GifCoding gif;
};

class WebpFlightSink : public FlightSink {
public:
    WebpFlightSink(const FlightTiming &flightTiming, const WebpCoding &coding)
        : FlightSink(flightTiming), webp(coding) {}
    [[nodiscard]] bool encodeFrame(const Frame &frame, const Frame *previous,
                                   std::vector<unsigned char> &bytes, std::string &error) override;

private:
    [[nodiscard]] bool start(int width, int height, std::vector<unsigned char> &bytes,
                             std::string &error) override;
    [[nodiscard]] bool end(AtomicFile &output, unsigned long long written,
                           std::string &error) override;
    WebpCoding webp;
};

class ApngFlightSink : public FlightSink {
public:
    ApngFlightSink(const FlightTiming &flightTiming, const ApngCoding &coding)
        : FlightSink(flightTiming), apng(coding) {}
    [[nodiscard]] bool encodeFrame(const Frame &frame, const Frame *previous,
                                   std::vector<unsigned char> &bytes, std::string &error) override;

private:
    [[nodiscard]] bool start(int width, int height, std::vector<unsigned char> &bytes,
                             std::string &error) override;
    [[nodiscard]] bool end(AtomicFile &output, unsigned long long written,
                           std::string &error) override;
    ApngCoding apng;
};
