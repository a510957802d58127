// CPU micro-benchmarks of the program's own code, without a display: the mesh
// build, one frame's submission into the recording stand-in, the idle step and one
// scatter. The submission figure includes the stand-in's own recording cost.
#include <benchmark/benchmark.h>

#include "app/animation.h"
#include "app/callbacks.h"
#include "app/scatter.h"
#include "app/startup.h"
#include "gl_recorder.h"

namespace {

void buildGeometryBenchmark(benchmark::State &state) {
    for (auto _ : state) {
        buildGeometry();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(buildGeometryBenchmark)->Name("buildGeometry");

// An assembled frame, as display() submits it after the flight; the log is
// cleared each time (its capacity stays), so only the frame's calls are recorded.
void frameSubmissionBenchmark(benchmark::State &state) {
    scatterPieces();
    initGraphics();
    for (int step = 0; step < flightSteps; ++step) {
        idle();
    }
    std::size_t calls = 0;
    for (auto _ : state) {
        clearGlCalls();
        display();
        calls = glCalls().size();
    }
    state.counters["calls"] = static_cast<double>(calls);
}
BENCHMARK(frameSubmissionBenchmark)->Name("display/recorded");

// One idle step averaged over whole flights: each iteration starts a flight anew
// once the previous one has landed, so the figure mixes flight and resting steps
// in the proportion a flight has.
void idleStepBenchmark(benchmark::State &state) {
    explosion = 1.0f;
    explosionRate = 0.0f;
    for (auto _ : state) {
        idle();
        if (explosion == 0.0f) {
            explosion = 1.0f;
            explosionRate = 0.0f;
        }
        clearGlCalls();
        benchmark::DoNotOptimize(explosion);
    }
}
BENCHMARK(idleStepBenchmark)->Name("idle");

void scatterBenchmark(benchmark::State &state) {
    for (auto _ : state) {
        scatterPieces();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(scatterBenchmark)->Name("scatterPieces");

}  // namespace

BENCHMARK_MAIN();
