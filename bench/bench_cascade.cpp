// Summed response in dB of the subwoofer chain on the 1000-point plot grid.
//
//   BM_CascadeStraightforward: per stage and point, the direct formula with
//       cos/sin of w and 2w and a logarithm (double precision throughout).
//   BM_CascadeFast: CascadeResponse (grid-only trigonometry, one logarithm per
//       point, vectorisable loops), as the plot uses it.
//   BM_CascadeBiquad: Biquad::addMagnitudeDb per stage (the reference of the
//       tests, evaluated in extended precision).
#include "BenchStages.h"
#include "CascadeResponse.h"
#include "FrequencyGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

void straightforward(const std::vector<Biquad> &chain, const double *freqs, double *out)
{
    for (int i = 0; i < PLOT_POINTS; ++i)
        out[i] = 0.0;
    for (const Biquad &b : chain) {
        for (int i = 0; i < PLOT_POINTS; ++i) {
            const double w = 6.283185307179586 * freqs[i] / SAMPLE_RATE;
            const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2 * w), s2 = std::sin(2 * w);
            const double reN = b.B0() * c2 + b.B1() * c1 + b.B2();
            const double imN = b.B0() * s2 + b.B1() * s1;
            const double reD = c2 - b.A1() * c1 - b.A2();
            const double imD = s2 - b.A1() * s1;
            out[i] += 10.0 * std::log10((reN * reN + imN * imN) / (reD * reD + imD * imD));
        }
    }
}

void BM_CascadeStraightforward(benchmark::State &state)
{
    const std::vector<Biquad> chain = subwooferChain();
    double freqs[PLOT_POINTS], out[PLOT_POINTS];
    fillPlotGrid(freqs);
    for (auto _ : state) {
        straightforward(chain, freqs, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CascadeStraightforward);

void BM_CascadeFast(benchmark::State &state)
{
    const std::vector<Biquad> chain = subwooferChain();
    double freqs[PLOT_POINTS], out[PLOT_POINTS];
    fillPlotGrid(freqs);
    CascadeResponse cascade(freqs, PLOT_POINTS, SAMPLE_RATE);
    for (auto _ : state) {
        cascade.reset();
        for (const Biquad &b : chain)
            cascade.add(b);
        cascade.writeDb(out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CascadeFast);

void BM_CascadeBiquad(benchmark::State &state)
{
    const std::vector<Biquad> chain = subwooferChain();
    double freqs[PLOT_POINTS], out[PLOT_POINTS];
    fillPlotGrid(freqs);
    for (auto _ : state) {
        for (double &o : out)
            o = 0.0;
        for (const Biquad &b : chain)
            b.addMagnitudeDb(freqs, out, PLOT_POINTS);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CascadeBiquad);

// Not a timing: the largest difference between the fast evaluation and the
// straightforward per-point formula, reported once as a counter.
void BM_CascadeFastAccuracy(benchmark::State &state)
{
    const std::vector<Biquad> chain = subwooferChain();
    double freqs[PLOT_POINTS], fast[PLOT_POINTS], direct[PLOT_POINTS];
    fillPlotGrid(freqs);
    CascadeResponse cascade(freqs, PLOT_POINTS, SAMPLE_RATE);
    for (const Biquad &b : chain)
        cascade.add(b);
    cascade.writeDb(fast);
    straightforward(chain, freqs, direct);
    double worst = 0;
    for (int i = 0; i < PLOT_POINTS; ++i)
        worst = std::max(worst, std::abs(fast[i] - direct[i]));
    for (auto _ : state)
        benchmark::DoNotOptimize(worst);
    state.counters["max_abs_diff_db"] = worst;
}
BENCHMARK(BM_CascadeFastAccuracy)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
