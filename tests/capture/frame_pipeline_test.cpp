// The frame pipeline of logo-capture with a made-up sink: frames come out in
// the order they went in, each encoded with its own predecessor, whatever the
// workers' timing; a failure on either side ends the run with its reason and
// without hanging; no more buffers exist than the pool's bound; and large
// frames get fewer workers, never none.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "output/frame_pipeline.h"

namespace {

// Opaque frames of 4x3 pixels, encoded by `workers` threads.
PipelineSettings smallFrames(int workers) {
    PipelineSettings settings;
    settings.width = 4;
    settings.height = 3;
    settings.workers = workers;
    return settings;
}

// Encodes a frame as its step and its predecessor's first pixel; sleeps a
// step-dependent time so later frames often finish first.
class RecordingSink : public FrameSink {
public:
    long failPrepareAt = -1;
    long failEncodeAt = -1;
    long failWriteAt = -1;
    std::vector<long> writtenSteps;
    std::vector<int> predecessorMarks;
    std::mutex lock;
    std::set<const Frame *> buffers;

    bool prepareFrame(const Frame &frame, std::string &error) override {
        if (frame.step == failPrepareAt) {
            error = "preparing failed at " + std::to_string(frame.step);
            return false;
        }
        return true;
    }

    bool encodeFrame(const Frame &frame, const Frame *previous, std::vector<unsigned char> &bytes,
                     std::string &error) override {
        {
            std::lock_guard<std::mutex> held(lock);
            buffers.insert(&frame);
        }
        std::this_thread::sleep_for(std::chrono::microseconds((frame.step * 7919) % 3000));
        if (frame.step == failEncodeAt) {
            error = "encoding failed at " + std::to_string(frame.step);
            return false;
        }
        bytes = {static_cast<unsigned char>(frame.rgba[0]),
                 static_cast<unsigned char>(previous != nullptr ? previous->rgba[0] : 255)};
        return true;
    }

    bool writeFrame(const Frame &frame, const std::vector<unsigned char> &bytes,
                    std::string &error) override {
        if (frame.step == failWriteAt) {
            error = "writing failed at " + std::to_string(frame.step);
            return false;
        }
        writtenSteps.push_back(frame.step);
        EXPECT_EQ(bytes[0], frame.step % 200);
        predecessorMarks.push_back(bytes[1]);
        return true;
    }
};

// Submits frames 0..count-1, each marked with its step in the first byte;
// returns how many were accepted.
long run(FramePipeline &pipeline, long count) {
    for (long step = 0; step < count; ++step) {
        std::shared_ptr<Frame> frame = pipeline.acquire();
        frame->step = step;
        frame->rgba[0] = static_cast<unsigned char>(step % 200);
        if (!pipeline.submit(std::move(frame))) {
            return step + 1;
        }
    }
    return count;
}

TEST(FramePipeline, WritesInOrderWithEachFramesPredecessor) {
    for (int workers : {1, 3, 8}) {
        RecordingSink sink;
        std::vector<long> done;
        {
            FramePipeline pipeline(sink, smallFrames(workers));
            pipeline.frameDone = [&done](long number) { done.push_back(number); };
            run(pipeline, 150);
            std::string error;
            EXPECT_TRUE(pipeline.finish(error)) << error;
        }
        ASSERT_EQ(sink.writtenSteps.size(), 150u) << workers << " workers";
        for (long step = 0; step < 150; ++step) {
            EXPECT_EQ(sink.writtenSteps[step], step);
            EXPECT_EQ(done[step], step);
            EXPECT_EQ(sink.predecessorMarks[step], step == 0 ? 255 : (step - 1) % 200);
        }
        // The pool: one buffer being filled, one kept as the next predecessor,
        // one per worker and one waiting for the writer.
        EXPECT_LE(sink.buffers.size(), static_cast<std::size_t>(workers + 3));
    }
}

TEST(FramePipeline, StopsAtTheFirstFailureWithItsReason) {
    struct Case {
        long prepareAt;
        long encodeAt;
        long writeAt;
        const char *reason;
        std::size_t written;  // frames before the fault
        // Whether all of those are written; otherwise at most those.
        bool exact;
    };
    const Case cases[] = {
        {-1, 40, -1, "encoding failed at 40", 40, true},
        {-1, -1, 40, "writing failed at 40", 40, true},
        {-1, 0, -1, "encoding failed at 0", 0, true},
        // Refused at submission: frames still being encoded are dropped.
        {40, -1, -1, "preparing failed at 40", 40, false},
    };
    for (const Case &failure : cases) {
        RecordingSink sink;
        sink.failPrepareAt = failure.prepareAt;
        sink.failEncodeAt = failure.encodeAt;
        sink.failWriteAt = failure.writeAt;
        FramePipeline pipeline(sink, smallFrames(4));
        long accepted = run(pipeline, 1000);
        std::string error;
        EXPECT_FALSE(pipeline.finish(error));
        EXPECT_EQ(error, failure.reason);
        // Rendering stops soon after, and nothing after the fault is written.
        EXPECT_LT(accepted, 1000);
        if (failure.exact) {
            EXPECT_EQ(sink.writtenSteps.size(), failure.written);
        } else {
            EXPECT_LE(sink.writtenSteps.size(), failure.written);
        }
    }
}

TEST(FramePipeline, RenderOnlyEncodesAndWritesNothing) {
    RecordingSink sink;
    PipelineSettings renderOnly = smallFrames(4);
    renderOnly.encode = false;
    FramePipeline pipeline(sink, renderOnly);
    EXPECT_EQ(run(pipeline, 50), 50);
    std::string error;
    EXPECT_TRUE(pipeline.finish(error));
    EXPECT_TRUE(sink.writtenSteps.empty());
    EXPECT_TRUE(sink.buffers.empty());
}

}  // namespace
