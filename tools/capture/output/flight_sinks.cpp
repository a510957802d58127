// The flight's file grows as the writer thread appends each encoded frame;
// the encoders make the bytes, this unit only puts them in the file.
#include "output/flight_sinks.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

// The base class owns the temporary file and the order of its parts, while each format supplies
// the bytes. open writes what start makes, encodeFrame turns a frame and its predecessor into
// bytes on the workers, writeFrame appends them in turn, and finish lets end complete the file
// before it is renamed. length runs along as the total written, for a format whose header must
// state it. A sink destroyed without finish takes its temporary with it.
FlightSink::~FlightSink() { discard(); }

bool FlightSink::open(const std::string &path, int width, int height, std::string &error) {
    if (!openAtomicFile(path, file, error)) {
        return false;
    }
    std::vector<unsigned char> header;
    std::string reason;
    // start gives a bare reason and the path is added here. The temporary exists by now, so each
    // failure from here on discards it.
    if (!start(width, height, header, reason)) {
        error = "cannot write '" + path + "': " + reason;
        discard();
        return false;
    }
    length = header.size();
    if (!writeAtomicFile(file, header.data(), header.size(), error)) {
        discard();
        return false;
    }
    return true;
}

// The pipeline's one writer thread calls this in frame order, so plain appending is enough and
// length needs no lock against the encoders.
bool FlightSink::writeFrame(const Frame &, const std::vector<unsigned char> &bytes,
                            std::string &error) {
    length += bytes.size();
    return writeAtomicFile(file, bytes.data(), bytes.size(), error);
}

bool FlightSink::finish(std::string &error) {
    if (!end(file, length, error)) {
        discard();
        return false;
    }
    // No discard is needed after this call, as a failed commit removes the temporary itself.
    return commitAtomicFile(file, error);
}

void FlightSink::discard() { discardAtomicFile(file); }

bool GifFlightSink::start(int width, int height, std::vector<unsigned char> &bytes,
                          std::string &error) {
    return encodeGifStart(width, height, colours, timing.plays, bytes, error);
}

bool GifFlightSink::encodeFrame(const Frame &frame, const Frame *previous,
                                std::vector<unsigned char> &bytes, std::string &error) {
    // The view must outlive the encoder call, which gets a pointer to it. The first frame has no
    // predecessor and passes null instead of an empty view.
    ImageView before = previous != nullptr ? previous->view() : ImageView();
    GifFrameInfo info;
    // GIF counts delays in hundredths of a second: a 20 ms step is 2, a 1500 ms hold 150.
    info.delay = gifDelay(frameMilliseconds(frame.number));
    info.keepAlpha = frame.alpha;
    return encodeGifFrame(frame.view(), previous != nullptr ? &before : nullptr, info, gif, colours,
                          bytes, error);
}

bool GifFlightSink::end(AtomicFile &output, unsigned long long, std::string &error) {
    return writeAtomicFile(output, &gifTrailer, 1, error);
}

bool WebpFlightSink::start(int width, int height, std::vector<unsigned char> &bytes,
                           std::string &) {
    // The file's length is not known yet; end fills it in.
    bytes = webpFlightStart(width, height, timing.plays);
    return true;
}

bool WebpFlightSink::encodeFrame(const Frame &frame, const Frame *previous,
                                 std::vector<unsigned char> &bytes, std::string &error) {
    // For a frame that is to be whole the predecessor is withheld below, so the encoder has
    // nothing to take a difference from.
    bool whole =
        webpFrameIsWhole(frame.number, isLast(frame.number), webp.quality >= 0, frame.alpha);
    ImageView before = previous != nullptr ? previous->view() : ImageView();
    return encodeWebpFrame(frame.view(), previous != nullptr && !whole ? &before : nullptr,
                           frameMilliseconds(frame.number), webp, bytes, error);
}

bool WebpFlightSink::end(AtomicFile &output, unsigned long long written, std::string &error) {
    unsigned char field[4];
    // The total includes the header and every frame; one too large for the four-byte field fails
    // the flight before the rename.
    if (!webpLengthField(written, field)) {
        error = "cannot write '" + output.target + "': the animation exceeds WebP's 4 GiB";
        return false;
    }
    // pwrite goes back into the header without moving the append position, and fewer than four
    // bytes count as failure.
    if (pwrite(output.descriptor, field, sizeof field, webpLengthOffset) != 4) {
        error = "cannot write '" + output.target + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ApngFlightSink::start(int width, int height, std::vector<unsigned char> &bytes,
                           std::string &) {
    // An APNG states its frame count ahead of the frames, so timing.frames must equal the number
    // of frames submitted.
    bytes = apngStart(width, height, timing.frames, timing.plays, apng);
    return true;
}

bool ApngFlightSink::encodeFrame(const Frame &frame, const Frame *previous,
                                 std::vector<unsigned char> &bytes, std::string &error) {
    ImageView before = previous != nullptr ? previous->view() : ImageView();
    // Workers encode in any order, so the frame's position comes from its own number and not from
    // a counter kept here.
    return encodeApngFrame(frame.view(), previous != nullptr ? &before : nullptr,
                           {frame.number, frameMilliseconds(frame.number)}, apng, bytes, error);
}

bool ApngFlightSink::end(AtomicFile &output, unsigned long long, std::string &error) {
    // The count went out at the start, so only the closing bytes remain and the total is ignored.
    std::vector<unsigned char> bytes = apngEnd();
    return writeAtomicFile(output, bytes.data(), bytes.size(), error);
}
