// Frames in flight between the renderer and the output file: a bounded pool of
// picture buffers, worker threads that encode frames side by side, and one
// writer thread that puts the encoded frames out in order. Used by the
// command line's runs; the formats plug in as a FrameSink (png_files,
// flight_sinks, video_writer).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "encode/image_view.h"

// One rendered picture as read back: rows from the bottom, as GL stores them,
// or from the top where the picture was drawn upside down.
struct Frame {
    long number = 0;  // position in the output, from 0
    long step = 0;    // idle steps of the flight behind it
    int width = 0;
    int height = 0;
    bool alpha = false;               // the alpha channel is part of the picture
    bool rowsFromTop = false;         // rgba starts with the top row
    std::vector<unsigned char> rgba;  // width * height * 4 bytes

    // The picture rows from the top, as the encoders read it.
    ImageView view() const { return readBackView(rgba.data(), width, height, 4, rowsFromTop); }
};

// An output format. encodeFrame runs on any worker thread, for several frames
// at once, and must only touch the frame, its predecessor, the bytes it
// returns and what belongs to that frame alone (a file of its own);
// writeFrame runs on the writer thread, once per frame, in order.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Runs on the renderer's thread as the frame is submitted, before any
    // worker sees it: files are created here, on the thread that takes the
    // interrupting signals, so a signal never races a file being made.
    [[nodiscard]] virtual bool prepareFrame(const Frame &frame, std::string &error);
    // previous is the frame before in the output, or null for the first.
    [[nodiscard]] virtual bool encodeFrame(const Frame &frame, const Frame *previous,
                                           std::vector<unsigned char> &bytes,
                                           std::string &error) = 0;
    [[nodiscard]] virtual bool
    writeFrame(const Frame &frame, const std::vector<unsigned char> &bytes, std::string &error) = 0;
};

// The frames a pipeline carries and the threads that encode them.
struct PipelineSettings {
    int width = 0;
    int height = 0;
    bool alpha = false;  // the frames' alpha channel is part of the picture
    int workers = 1;     // encoding threads
    // false passes every frame straight back to the pool: the cost of
    // rendering and reading back alone, which the benchmark measures.
    bool encode = true;
};

// Worker threads and the writer block SIGINT, SIGTERM and SIGHUP, so the
// tool's handlers for those run on the renderer's thread.
class FramePipeline {
public:
    // The picture buffers for workerCount workers: one being read into, one
    // held as the next job's predecessor, one per worker and one waiting for
    // the writer.
    static constexpr int framesFor(int workerCount) { return workerCount + 3; }

    FramePipeline(FrameSink &sink, const PipelineSettings &settings);
    ~FramePipeline();
    FramePipeline(const FramePipeline &) = delete;
    FramePipeline &operator=(const FramePipeline &) = delete;

    // A free buffer to read the next frame into; waits while all are in flight.
    std::shared_ptr<Frame> acquire();
    // Hands the filled frame on; false once any frame has failed (stop rendering).
    [[nodiscard]] bool submit(std::shared_ptr<Frame> frame);
    // Waits until every submitted frame is written; false with the first error.
    [[nodiscard]] bool finish(std::string &error);

    // Called on the writer thread right after frame `number` is written: the
    // one place where a frame is done.
    std::function<void(long number)> frameDone;

private:
    struct Job {
        std::shared_ptr<Frame> frame;
        std::shared_ptr<Frame> previous;
        std::vector<unsigned char> bytes;
        bool ok = true;
        std::string error;
    };

    void encodeLoop();
    void writeLoop();
    // Takes the oldest queued job, encodes it with the lock released and
    // files it for the writer; called with the lock held and a job queued.
    void encodeNext(std::unique_lock<std::mutex> &held);
    void fail(const std::string &error);
    void wakeEveryone();
    void giveBack(Frame *frame);

    FrameSink &output;
    bool encoding;
    std::mutex lock;
    // One condition each, so an event wakes only the thread that waits for it:
    // the renderer for a free buffer, a worker for a job, the writer for the
    // next encoded frame.
    std::condition_variable bufferFreed;
    std::condition_variable jobQueued;
    std::condition_variable jobEncoded;
    std::vector<std::unique_ptr<Frame>> owned;     // every buffer, for the pool's lifetime
    std::vector<Frame *> pool;                     // free buffers
    std::deque<std::unique_ptr<Job>> queued;       // submitted, not yet taken by a worker
    std::map<long, std::unique_ptr<Job>> encoded;  // finished, waiting for their turn
    std::shared_ptr<Frame> last;                   // the previous frame for the next job
    long submitted = 0;
    long written = 0;
    bool closing = false;
    bool failed = false;
    std::string firstError;
    std::vector<std::thread> workers;
    std::thread writer;
};
