// The plan's request is made from the options and the machine here, so that
// run_plan stays a pure function of what it is handed.
#include "run_budget.h"

#include "cli/output_formats.h"
#include "environment_switches.h"
#include "frame_schedule.h"
#include "messages.h"
#include "output/machine_cores.h"

namespace {

// Turns the command's options, the environment and the machine's cores into one request, hands it
// to planRun and reports the outcome. The budget is settled first, since the request carries it
// and a budget that cannot be read ends the planning there. The format comes next, because it
// decides how the frames are counted. The same request and the finished plan then feed the text
// that describes them.
PlanFormat planFormat(const CaptureOptions &options) {
    if (options.mode == CaptureMode::sequence) {
        return PlanFormat::pngSequence;
    }
    if (options.mode != CaptureMode::animation) {
        return PlanFormat::picture;
    }
    return animationFormatRow(options.format).planFormat(options);
}

bool budgetFor(const CaptureOptions &options, MemoryBudget &budget, std::string &error) {
    // Zero or less counts as not given and falls through to the next source.
    if (options.memory > 0) {
        budget.bytes = options.memory;
        budget.source = BudgetSource::option;
        return true;
    }
    // main has refused a value that is not a size.
    if (long long fromEnvironment = memoryAsked(); fromEnvironment > 0) {
        budget.bytes = fromEnvironment;
        budget.source = BudgetSource::environment;
        return true;
    }
    return systemMemoryBudget("", budget, error);
}

std::string count(int n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string describePlan(const PlanRequest &request, const RunPlan &plan) {
    std::string text = "plan for " + std::to_string(request.width) + "x" +
                       std::to_string(request.height) + ": " +
                       count(plan.processes, "drawing process", "drawing processes");
    // A single picture is planned with no encoding workers and one frame in flight, so there is
    // nothing to tell here.
    if (request.format != PlanFormat::picture) {
        text += ", " + count(plan.workers, "encoding thread", "encoding threads") + ", " +
                count(plan.framesInFlight, "frame in flight", "frames in flight");
    }
    if (request.format == PlanFormat::mp4 || request.format == PlanFormat::webm) {
        text += ", the video encoder's ";
        // Zero threads means the encoder picks its own number, so no count is printed.
        text += plan.encoderThreads > 0 ? count(plan.encoderThreads, "thread", "threads")
                                        : std::string("own threads");
        // Unlike the threads, zero is a real choice here, no look-ahead at all; only a negative
        // value leaves it to the encoder.
        text += plan.lookahead >= 0
                    ? " and " + std::to_string(plan.lookahead) + " frames of look-ahead"
                    : std::string(" and look-ahead");
    }
    text += "; expected peak " + describeBytes(plan.peakBytes);
    return text;
}

bool planForOptions(const CaptureOptions &options, RunPlan &plan, std::string &error) {
    MemoryBudget budget;
    if (!budgetFor(options, budget, error)) {
        return false;
    }
    PlanRequest request;
    request.budgetBytes = budget.bytes;
    request.width = options.width;
    request.height = options.height;
    request.format = planFormat(options);
    request.cores = usableCores();
    // The frame count caps the drawing processes: a run of two steps gets at most two.
    request.frames =
        request.format == PlanFormat::picture ? 1 : static_cast<long>(runSteps(options).size());
    // A positive number is kept even when memory is short: planRun then shrinks only the other
    // parts of the plan.
    request.processesAsked = processesAsked();
    // A negative effort means none was chosen. The value sets the look-ahead whose memory is
    // counted for MP4: 5 stands for 40 frames.
    request.videoEffort = options.effort >= 0 ? options.effort : 5;
    plan = planRun(request);
    if (!plan.fits) {
        // When nothing fits, planRun returns the smallest plan it can make, so peakBytes here is
        // the least budget that would do.
        error = "a memory budget of " + describeBytes(budget.bytes) + " (" +
                describeSource(budget) + ") is too small for pictures of " +
                std::to_string(options.width) + "x" + std::to_string(options.height) +
                ": the smallest plan needs " + describeBytes(plan.peakBytes) +
                "; give more with --memory or choose a smaller --size";
        return false;
    }
    // Reached only with a plan that fits; a refusal has already said its budget in the error.
    if (options.verbose) {
        reportLine("memory budget " + describeBytes(budget.bytes) + " (" + describeSource(budget) +
                   ")");
        reportLine(describePlan(request, plan));
    }
    return true;
}
