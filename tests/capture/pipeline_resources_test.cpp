// The frame pipeline when the system refuses it resources: a thread that
// cannot start (EAGAIN under a process limit) and memory that runs out while
// a frame is encoded or written each end the run with one reason, never an
// exception out of a thread, which would abort the process. The refusal of a
// thread comes from this file's own pthread_create, which the executable's
// definition puts in front of the C library's.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "output/frame_pipeline.h"

namespace {

// Threads started before one is refused; negative: none is refused.
std::atomic<int> threadsAllowed{-1};

}  // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*body)(void *), void *argument) {
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (threadsAllowed.load() >= 0 && threadsAllowed.fetch_sub(1) == 0) {
        threadsAllowed.store(0);
        return EAGAIN;
    }
    return next(thread, attributes, body, argument);
}

namespace {

// Runs out of memory in encodeFrame or writeFrame at the chosen step.
class StarvedSink : public FrameSink {
public:
    long encodeShortAt = -1;
    long writeShortAt = -1;
    bool encodeFrame(const Frame &frame, const Frame *, std::vector<unsigned char> &bytes,
                     std::string &) override {
        if (frame.step == encodeShortAt) {
            throw std::bad_alloc();
        }
        bytes.assign(1, 0);
        return true;
    }
    bool writeFrame(const Frame &frame, const std::vector<unsigned char> &,
                    std::string &) override {
        if (frame.step == writeShortAt) {
            throw std::bad_alloc();
        }
        return true;
    }
};

// Submits steps 0 to 9; the pipeline's verdict and its reason.
bool runTen(FrameSink &sink, int workers, std::string &error) {
    PipelineSettings settings;
    settings.width = 2;
    settings.height = 2;
    settings.workers = workers;
    FramePipeline pipeline(sink, settings);
    for (long step = 0; step < 10; ++step) {
        std::shared_ptr<Frame> frame = pipeline.acquire();
        frame->step = step;
        if (!pipeline.submit(std::move(frame))) {
            break;
        }
    }
    return pipeline.finish(error);
}

TEST(PipelineResources, RefusedThreadFailsTheRunWithItsReason) {
    // (threads that start before the refusal): the first worker, a later
    // worker, the writer after four workers.
    for (int allowed : {0, 2, 4}) {
        StarvedSink sink;
        std::string error;
        threadsAllowed.store(allowed);
        bool ok = runTen(sink, 4, error);
        threadsAllowed.store(-1);
        EXPECT_FALSE(ok) << allowed;
        EXPECT_EQ(error, "cannot start an encoding thread: Resource temporarily unavailable")
            << allowed;
    }
}

TEST(PipelineResources, MemoryRunningOutFailsTheRunWithItsReason) {
    StarvedSink encoding;
    encoding.encodeShortAt = 3;
    std::string error;
    EXPECT_FALSE(runTen(encoding, 3, error));
    EXPECT_EQ(error, "not enough memory to encode a frame");
    StarvedSink writing;
    writing.writeShortAt = 5;
    error.clear();
    EXPECT_FALSE(runTen(writing, 3, error));
    EXPECT_EQ(error, "not enough memory to write a frame");
}

}  // namespace
