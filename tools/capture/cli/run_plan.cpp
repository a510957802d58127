// Costs are bytes of peak proportional set size, a fixed part and a part per
// pixel of the picture, rounded up from runs at 1920x1080 and 3840x2160;
// speeds are a frame's time relative to one drawing process's frame at the
// same size, which scales with the pixels alike (docs/performance.md has the
// runs behind both tables). The plan keeps the machine's fastest choices whenever they fit, so a
// machine with room runs exactly as it did before it had a budget.
#include "cli/run_plan.h"

#include <algorithm>

#include "output/frame_pipeline.h"

namespace {

struct Cost {
    double fixed;     // bytes
    double perPixel;  // bytes a pixel
};

double bytesOf(Cost cost, double pixels) { return cost.fixed + cost.perPixel * pixels; }

// A drawing process: Mesa's own, the 4-sample colour and depth target, the
// resolved picture and two hand-over buffers.
const Cost drawingProcess = {45e6, 40};
// What the tool holds beyond a helper: the libraries only it loads, its
// threads' stacks, the run's lists.
const Cost toolItself = {40e6, 0};
// A picture buffer of the pipeline, straight RGBA.
const Cost frameInFlight = {0, 4};

// An encoding worker's own memory beside the frames it reads: the encoder's
// state and the frame's bytes until they are written.
Cost workerCost(PlanFormat format) {
    switch (format) {
        case PlanFormat::gif:
            return {4e6, 4};  // two index arrays of the frame and their cut rectangles
        case PlanFormat::webpLossless:
        case PlanFormat::webpLossy:
            return {4e6, 20};  // libwebp's tables and its own copy of the picture
        case PlanFormat::mp4:
        case PlanFormat::webm: return {4e6, 2};  // the frame's 4:2:0 planes
        case PlanFormat::apng:
            return {4e6, 5};       // the changed rectangle cut out, filtered and compressed
        default: return {4e6, 1};  // zlib's state, the filtered rows and the compressed bytes
    }
}

// The video encoder's memory: a fixed part, and a part per thread and per
// frame of look-ahead (x264's and libvpx's own, measured with ffmpeg's
// encoders of the same libraries).
struct EncoderCost {
    Cost fixed;
    double perThreadPixel;
    double perLookaheadPixel;
};

EncoderCost encoderCost(PlanFormat format) {
    return format == PlanFormat::mp4 ? EncoderCost{{100e6, 27}, 15, 3.4}
                                     : EncoderCost{{70e6, 67}, 8.5, 2.2};
}

bool isVideo(PlanFormat format) { return format == PlanFormat::mp4 || format == PlanFormat::webm; }

// The threads an encoder left to itself starts: x264 one and a half a core,
// libvpx one a core.
int encoderOwnThreads(PlanFormat format, unsigned cores) {
    return format == PlanFormat::mp4 ? static_cast<int>(cores * 3 / 2) : static_cast<int>(cores);
}

// The frames an encoder looks ahead by default: x264's rc-lookahead for each
// of its presets, ultrafast to placebo (effort 0 to 9), and libvpx's 25 frames of lag.
int encoderOwnLookahead(PlanFormat format, int effort) {
    const int x264[] = {0, 0, 10, 20, 30, 40, 50, 60, 60, 60};
    return format == PlanFormat::mp4 ? x264[std::clamp(effort, 0, 9)] : 25;
}

// A worker's frame relative to one drawing process's frame.
double encodeTime(PlanFormat format) {
    switch (format) {
        case PlanFormat::gif: return 3.5;
        case PlanFormat::webpLossless:
        case PlanFormat::webpLossy: return 4.5;
        case PlanFormat::mp4:
        case PlanFormat::webm:
            return 0.5;  // the planes only: the encoder's own threads do the rest
        default: return 3.3;
    }
}

// A video encoder's frame on one of its threads, relative to a drawn frame.
const double videoEncodeTime = 13.0;

// How much faster P processes draw than one; beyond three, llvmpipe's
// threads compete.
double drawingSpeedup(int processes) {
    const double speedups[] = {1.0, 1.25, 1.4};
    return processes <= 3 ? speedups[processes - 1] : 1.4 + 0.02 * (processes - 3);
}

// The plan's time a frame, in drawn frames of one process: the slowest stage.
double frameTime(const PlanRequest &request, const RunPlan &plan) {
    double time = 1.0 / drawingSpeedup(plan.processes);
    if (plan.workers > 0) {
        time = std::max(time, encodeTime(request.format) / plan.workers);
    }
    if (isVideo(request.format)) {
        int threads = plan.encoderThreads > 0 ? plan.encoderThreads
                                              : encoderOwnThreads(request.format, request.cores);
        time = std::max(time, videoEncodeTime / std::min<double>(threads, request.cores));
    }
    return time;
}

// The workers a machine's fastest plan uses: one a core but the renderer's,
// at most 16; and, but for WebP, whose frames vary most and which needs them
// all, no more than keep the frames in flight within 384 MB, which still
// encode faster than three processes draw.
int fastestWorkers(const PlanRequest &request) {
    int workers = static_cast<int>(std::clamp(request.cores > 1 ? request.cores - 1 : 1u, 1u, 16u));
    bool webp =
        request.format == PlanFormat::webpLossless || request.format == PlanFormat::webpLossy;
    if (webp) {
        return workers;
    }
    double frameBytes = 4.0 * request.width * request.height;
    return std::clamp(static_cast<int>(384e6 / frameBytes) - 3, 1, workers);
}

// The drawing processes of the fastest plan: three on two cores or more, one
// beyond 3840x2160, and two for a GIF from 3840x2160 up, where a third gains
// no time.
int fastestProcesses(const PlanRequest &request) {
    double pixels = static_cast<double>(request.width) * request.height;
    int processes = request.processesAsked > 0                      ? request.processesAsked
                    : request.cores < 2 || pixels > 3840.0 * 2160.0 ? 1
                    : request.format == PlanFormat::gif && pixels >= 3840.0 * 2160.0 ? 2
                                                                                     : 3;
    return static_cast<int>(std::clamp<long>(processes, 1, std::max(1L, request.frames)));
}

RunPlan fastestPlan(const PlanRequest &request) {
    RunPlan plan;
    if (request.format == PlanFormat::picture) {
        plan.workers = 0;
        plan.framesInFlight = 1;
        return plan;
    }
    plan.processes = fastestProcesses(request);
    plan.workers = fastestWorkers(request);
    plan.framesInFlight = FramePipeline::framesFor(plan.workers);
    return plan;
}

RunPlan withPeak(const PlanRequest &request, RunPlan plan) {
    plan.peakBytes = expectedPeak(request, plan);
    plan.fits = plan.peakBytes <= request.budgetBytes;
    return plan;
}

}  // namespace

long long expectedPeak(const PlanRequest &request, const RunPlan &plan) {
    double pixels = static_cast<double>(request.width) * request.height;
    double bytes = bytesOf(toolItself, pixels) + plan.processes * bytesOf(drawingProcess, pixels) +
                   plan.framesInFlight * bytesOf(frameInFlight, pixels);
    if (request.format == PlanFormat::picture) {
        bytes += bytesOf(workerCost(request.format), pixels);
    }
    bytes += plan.workers * bytesOf(workerCost(request.format), pixels);
    if (isVideo(request.format)) {
        EncoderCost encoder = encoderCost(request.format);
        int threads = plan.encoderThreads > 0 ? plan.encoderThreads
                                              : encoderOwnThreads(request.format, request.cores);
        int lookahead = plan.lookahead >= 0
                            ? plan.lookahead
                            : encoderOwnLookahead(request.format, request.videoEffort);
        bytes += bytesOf(encoder.fixed, pixels) + pixels * (threads * encoder.perThreadPixel +
                                                            lookahead * encoder.perLookaheadPixel);
    }
    return static_cast<long long>(bytes);
}

RunPlan planRun(const PlanRequest &request) {
    RunPlan fastest = withPeak(request, fastestPlan(request));
    if (fastest.fits || request.format == PlanFormat::picture) {
        return fastest;
    }
    // Every smaller plan, the fastest of those that fit by the cost table,
    // the one of less memory among equals.
    bool video = isVideo(request.format);
    int mostThreads = video ? std::min(16, encoderOwnThreads(request.format, request.cores)) : 0;
    int ownLookahead = video ? encoderOwnLookahead(request.format, request.videoEffort) : -1;
    int fewestProcesses = request.processesAsked > 0 ? fastest.processes : 1;
    RunPlan best;
    double bestTime = 0;
    for (int processes = fastest.processes; processes >= fewestProcesses; --processes) {
        for (int workers = fastest.workers; workers >= 1; --workers) {
            for (int threads = mostThreads; threads >= (video ? 1 : 0); --threads) {
                for (int lookahead : {ownLookahead, 20, 10, 0}) {
                    if (lookahead > ownLookahead || (!video && lookahead != ownLookahead)) {
                        continue;
                    }
                    RunPlan plan;
                    plan.processes = processes;
                    plan.workers = workers;
                    plan.framesInFlight = FramePipeline::framesFor(workers);
                    plan.encoderThreads = threads;
                    plan.lookahead = video ? lookahead : -1;
                    plan = withPeak(request, plan);
                    if (!plan.fits) {
                        continue;
                    }
                    double time = frameTime(request, plan);
                    // Among plans the table expects as fast, the longer
                    // look-ahead (the smaller video), then the one that uses
                    // more of the budget: the table knows the slowest stage
                    // only, and more processes and workers never hurt.
                    bool asFast = time < bestTime + 1e-9;
                    if (!best.fits || time < bestTime - 1e-9 ||
                        (asFast && plan.lookahead > best.lookahead) ||
                        (asFast && plan.lookahead == best.lookahead &&
                         plan.peakBytes > best.peakBytes)) {
                        best = plan;
                        bestTime = time;
                    }
                }
            }
        }
    }
    if (best.fits) {
        return best;
    }
    RunPlan smallest;
    smallest.processes = fewestProcesses;
    smallest.workers = 1;
    smallest.framesInFlight = FramePipeline::framesFor(1);
    smallest.encoderThreads = video ? 1 : 0;
    smallest.lookahead = video ? 0 : -1;
    return withPeak(request, smallest);
}
