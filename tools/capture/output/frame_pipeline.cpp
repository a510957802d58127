// The frame pipeline: the renderer fills pooled buffers and submits them; the
// workers encode in any order; the writer waits for the next number in turn.
// The pool is the bound on memory: a frame's buffer returns to it once the
// frame and its successor are encoded and the frame is written.
#include "output/frame_pipeline.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <new>
#include <system_error>
#include <utility>

bool FrameSink::prepareFrame(const Frame &, std::string &) { return true; }

FramePipeline::FramePipeline(FrameSink &sink, const PipelineSettings &settings)
    : output(sink), encoding(settings.encode) {
    int buffers = encoding ? framesFor(settings.workers) : 2;
    for (int i = 0; i < buffers; ++i) {
        auto frame = std::make_unique<Frame>();
        frame->width = settings.width;
        frame->height = settings.height;
        frame->alpha = settings.alpha;
        frame->rgba.resize(static_cast<std::size_t>(settings.width) *
                           static_cast<std::size_t>(settings.height) * 4);
        pool.push_back(frame.get());
        owned.push_back(std::move(frame));
    }
    if (encoding) {
        // Threads inherit the mask they are created under.
        sigset_t interrupting;
        sigset_t previous;
        sigemptyset(&interrupting);
        sigaddset(&interrupting, SIGINT);
        sigaddset(&interrupting, SIGTERM);
        sigaddset(&interrupting, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &interrupting, &previous);
        try {
            for (int i = 0; i < settings.workers; ++i) {
                workers.emplace_back(&FramePipeline::encodeLoop, this);
            }
            writer = std::thread(&FramePipeline::writeLoop, this);
        } catch (const std::system_error &refused) {
            // Under a process limit: the run fails with the reason, and the
            // threads that did start end at finish like the rest.
            fail(std::string("cannot start an encoding thread: ") + refused.code().message());
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
}

FramePipeline::~FramePipeline() {
    // A pipeline left without finish ends its threads; its failure was
    // reported, or the run is being abandoned anyway.
    std::string ignored;
    static_cast<void>(finish(ignored));
}

void FramePipeline::giveBack(Frame *frame) {
    {
        std::lock_guard<std::mutex> held(lock);
        pool.push_back(frame);
    }
    bufferFreed.notify_one();
}

std::shared_ptr<Frame> FramePipeline::acquire() {
    std::unique_lock<std::mutex> held(lock);
    bufferFreed.wait(held, [this] { return !pool.empty(); });
    Frame *frame = pool.back();
    pool.pop_back();
    return std::shared_ptr<Frame>(frame, [this](Frame *done) { giveBack(done); });
}

bool FramePipeline::submit(std::shared_ptr<Frame> frame) {
    {
        std::lock_guard<std::mutex> held(lock);
        if (!encoding || failed) {
            // Not numbered: the writer waits only for frames that were queued.
            frame->number = -1;
        } else {
            frame->number = submitted;
        }
    }
    if (frame->number < 0) {
        // The buffer goes back to the pool out here, not under the lock the
        // pool takes.
        frame.reset();
        std::lock_guard<std::mutex> held(lock);
        return !failed;
    }
    std::string error;
    if (!output.prepareFrame(*frame, error)) {
        fail(error);
        frame.reset();
        return false;
    }
    auto job = std::make_unique<Job>();
    {
        std::lock_guard<std::mutex> held(lock);
        ++submitted;
        job->frame = frame;
        job->previous = std::move(last);
        last = std::move(frame);
        queued.push_back(std::move(job));
    }
    jobQueued.notify_one();
    return true;
}

void FramePipeline::fail(const std::string &error) {
    {
        std::lock_guard<std::mutex> held(lock);
        if (!failed) {
            failed = true;
            firstError = error;
        }
    }
    wakeEveryone();
}

void FramePipeline::wakeEveryone() {
    bufferFreed.notify_all();
    jobQueued.notify_all();
    jobEncoded.notify_all();
}

void FramePipeline::encodeNext(std::unique_lock<std::mutex> &held) {
    std::unique_ptr<Job> job = std::move(queued.front());
    queued.pop_front();
    if (failed) {
        job->ok = false;
    }
    held.unlock();
    if (job->ok) {
        try {
            job->ok = output.encodeFrame(*job->frame, job->previous.get(), job->bytes, job->error);
        } catch (const std::bad_alloc &) {
            job->ok = false;
            job->error = "not enough memory to encode a frame";
        }
    }
    // The predecessor is needed by this job alone; its buffer may go back to
    // the pool, which takes the lock.
    job->previous.reset();
    long number = job->frame->number;
    held.lock();
    encoded.emplace(number, std::move(job));
    jobEncoded.notify_one();
}

void FramePipeline::encodeLoop() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        jobQueued.wait(held, [this] { return !queued.empty() || closing; });
        if (queued.empty()) {
            return;
        }
        encodeNext(held);
    }
}

void FramePipeline::writeLoop() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock<std::mutex> held(lock);
            jobEncoded.wait(held, [this] {
                return encoded.count(written) != 0 || (closing && written == submitted);
            });
            auto next = encoded.find(written);
            if (next == encoded.end()) {
                return;
            }
            job = std::move(next->second);
            encoded.erase(next);
            // After a failure nothing more reaches the file.
            job->ok = job->ok && !failed;
        }
        bool ok = job->ok;
        std::string error = job->error;
        if (ok) {
            try {
                ok = output.writeFrame(*job->frame, job->bytes, error);
            } catch (const std::bad_alloc &) {
                ok = false;
                error = "not enough memory to write a frame";
            }
        }
        if (!ok) {
            fail(error);
        }
        long number = job->frame->number;
        job.reset();
        if (ok && frameDone) {
            frameDone(number);
        }
        std::lock_guard<std::mutex> held(lock);
        ++written;
    }
}

bool FramePipeline::finish(std::string &error) {
    std::shared_ptr<Frame> previous;
    {
        std::lock_guard<std::mutex> held(lock);
        closing = true;
        previous = std::move(last);
    }
    wakeEveryone();
    previous.reset();
    for (std::thread &worker : workers) {
        worker.join();
    }
    workers.clear();
    if (writer.joinable()) {
        writer.join();
    }
    std::lock_guard<std::mutex> held(lock);
    if (failed) {
        error = firstError;
    }
    return !failed;
}
