// The quality of Auto EQ on constructed measurements: per case the RMS
// difference to the target before and after the fit, against the plain
// greedy start with one joint refinement, and the CPU time of each.
//
// Prints one table; with --json, one JSON object per case instead.
#include "EqFit.h"
#include "EqFitCases.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

} // namespace

int main(int argc, char **argv)
{
    const bool json = argc > 1 && std::strcmp(argv[1], "--json") == 0;
    if (!json)
        std::printf("%-48s %8s %8s %8s %6s %9s %9s %7s\n", "case", "points", "before", "after", "stages", "baseline",
                    "boost", "cpu");
    for (const EqFitCases::Case &c : EqFitCases::all()) {
        const double t0 = cpuSeconds();
        const EqFitResult fit = fitEq(c.input);
        const double t1 = cpuSeconds();
        const EqFitResult baseline = fitEq(c.input, EqFitControl(), EqFitMethod::Baseline);
        const double t2 = cpuSeconds();
        if (!fit.ok || !baseline.ok) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(c.name), qPrintable(fit.ok ? baseline.error : fit.error));
            return 1;
        }
        if (json) {
            std::printf(
                "{\"case\": \"%s\", \"correctable\": %s, \"points\": %d, \"before_db\": %.4f, \"after_db\": "
                "%.4f, \"stages\": %d, \"baseline_db\": %.4f, \"max_boost_db\": %.4f, \"cpu_s\": %.4f, "
                "\"baseline_cpu_s\": %.4f}\n",
                qPrintable(c.name), c.correctable ? "true" : "false", fit.pointCount, fit.rmsBeforeDb, fit.rmsAfterDb,
                int(fit.stages.size()), baseline.rmsAfterDb, fit.maxBoostDb, t1 - t0, t2 - t1);
        } else {
            std::printf("%-48s %8d %5.2f dB %5.2f dB %6d %6.2f dB %6.2f dB %4.0f ms\n", qPrintable(c.name),
                        fit.pointCount, fit.rmsBeforeDb, fit.rmsAfterDb, int(fit.stages.size()), baseline.rmsAfterDb,
                        fit.maxBoostDb, (t1 - t0) * 1e3);
        }
    }
    return 0;
}
