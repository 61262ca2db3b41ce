// Auto EQ: a ten-stage fit on a 2000-point measurement (the import grid).
//
//   BM_AutoEqFullRange: a full-range output, 20 Hz..20 kHz (1815 points in
//       the range): the most points a fit ever has.
//   BM_AutoEqSub: the sub, 15..250 Hz, room modes and a deep null.
//   BM_AutoEqBaseline: the plain greedy start with one joint refinement on
//       the full-range case, for comparison.
#include "EqFit.h"
#include "EqFitCases.h"

#include <benchmark/benchmark.h>

namespace {

EqFitInput caseNamed(const char *prefix)
{
    for (const EqFitCases::Case &c : EqFitCases::all()) {
        if (c.name.startsWith(QLatin1String(prefix)))
            return c.input;
    }
    return EqFitInput();
}

void run(benchmark::State &state, const EqFitInput &input, EqFitMethod method)
{
    double rms = 0.0;
    int points = 0;
    for (auto _ : state) {
        const EqFitResult r = fitEq(input, EqFitControl(), method);
        // A pointer: DoNotOptimize on a double can hand it back changed here.
        benchmark::DoNotOptimize(r.stages.constData());
        rms = r.rmsAfterDb;
        points = r.pointCount;
    }
    state.counters["rms_after_db"] = rms;
    state.counters["points_in_range"] = points;
    state.counters["measured_points"] = input.measuredFreqs.size();
}

void BM_AutoEqFullRange(benchmark::State &state)
{
    run(state, caseNamed("full range"), EqFitMethod::Full);
}
BENCHMARK(BM_AutoEqFullRange)->Unit(benchmark::kMillisecond);

void BM_AutoEqSub(benchmark::State &state)
{
    run(state, caseNamed("room modes and a deep null"), EqFitMethod::Full);
}
BENCHMARK(BM_AutoEqSub)->Unit(benchmark::kMillisecond);

void BM_AutoEqBaseline(benchmark::State &state)
{
    run(state, caseNamed("full range"), EqFitMethod::Baseline);
}
BENCHMARK(BM_AutoEqBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
