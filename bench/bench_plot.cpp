// The main window's response plot with the built-in design, all fifteen
// curves shown, and 2000-point target and measured curves imported on all
// four channels (the full-range measured curve in its three-branch complex
// mode), on the offscreen platform:
//
//   BM_FullRefresh:  PlotWidget::updateAllCurves() with replotting off: every
//       EQ curve, measured prediction and difference recomputed and handed to
//       Qwt. Counts the heap allocations of the refresh (malloc interposed
//       below) and the stage-point evaluations it does.
//   BM_EditToPixels: one edit of a "SUEQ" stage's gain through
//       AppModel::setData, as a table editor makes it: the window's
//       elemChanged refresh and replot, and the paint that follows.
//   BM_BareReplot:   the reference of the edit: a bare QwtPlot of the main
//       plot's size with the same fifteen curves (same points, pens and axis
//       ranges) replotted and painted.
#include "AppModel.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "MainWindow.h"
#include "PlotWidget.h"
#include "RawSeriesData.h"
#include "VectorRegisters.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_engine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "CurvePages.h"

#ifndef TAMSU_COUNT_ALLOCATIONS
#error "the refresh benchmark counts allocations: build it without AddressSanitizer"
#endif

namespace {

constexpr int ImportPoints = 2000;

MainWindow *g_window = nullptr;

void fail(const char *what)
{
    std::fprintf(stderr, "bench_plot: %s\n", what);
    std::exit(1);
}

int stageCount(const QList<ElemFilterBank *> &banks)
{
    int n = 0;
    for (const ElemFilterBank *bank : banks)
        n += bank ? bank->filterCount() : 0;
    return n;
}

// A smooth made-up measurement on the import grid (10 Hz to 20 kHz, so it
// keeps all 2000 points).
void importCurves(MainWindow &window)
{
    std::vector<double> freqs(ImportPoints), target(ImportPoints), measured(ImportPoints);
    for (int i = 0; i < ImportPoints; ++i) {
        freqs[size_t(i)] = 10.0 * std::pow(2000.0, double(i) / (ImportPoints - 1));
        const double octave = std::log2(freqs[size_t(i)] / 40.0);
        target[size_t(i)] = 85.0 - 1.5 * octave;
        measured[size_t(i)] = 84.0 - 1.2 * octave + 3.0 * std::sin(2.1 * octave);
    }
    for (const char *channel : {"Sub", "Left", "Right", "Full Range"}) {
        window.curveImported(QStringLiteral("Target"), QLatin1String(channel), freqs.data(), target.data(),
                             ImportPoints, QColor());
        window.curveImported(QStringLiteral("Sweep"), QLatin1String(channel), freqs.data(), measured.data(),
                             ImportPoints, QColor());
    }
    // The EQ and difference curves are shown by their boxes (targets and
    // measured curves show themselves on import), on the curve pages.
    openCurvePages(&window);
    for (const char *box : {"subEqCurveEnable", "leftEqCurveEnable", "rightEqCurveEnable", "subDiffCurveEnable",
                            "leftDiffCurveEnable", "rightDiffCurveEnable", "fullRangeDiffCurveEnable"}) {
        auto *check = window.findChild<QCheckBox *>(QLatin1String(box));
        if (!check)
            fail("a curve box is missing");
        // As the user does it: some boxes act on clicks only.
        if (!check->isChecked())
            check->click();
    }
    QApplication::processEvents();
}

int visibleCurves(const PlotWidget &plot)
{
    int n = 0;
    for (int i = 0; i < plot.sourceCurveCount(); ++i)
        n += plot.sourceCurve(i)->isVisible() ? 1 : 0;
    return n;
}

void BM_FullRefresh(benchmark::State &state)
{
    PlotWidget *plot = g_window->plot();
    plot->setReplotEnabled(false);
    plot->updateAllCurves(); // anything done once
    long allocations = 0;
    for (auto _ : state) {
        t_allocations = 0;
        t_counting = true;
        plot->updateAllCurves();
        t_counting = false;
        allocations += t_allocations;
    }
    plot->setReplotEnabled(true);

    // Stage-point evaluations of one refresh: each EQ curve evaluates its
    // list's stages on the 1000-point plot grid; each measured curve its
    // list's stages (the full-range one all three lists) on its 2000 points,
    // and each difference curve asks its measured curve for its prediction,
    // which evaluates them once more.
    const int sub = stageCount(g_window->subCurveBanks());
    const int left = stageCount(g_window->leftCurveBanks());
    const int right = stageCount(g_window->rightCurveBanks());
    const double eq = double(sub + left + right) * PLOT_POINTS;
    const double measured = double(sub + left + right) * ImportPoints * 2; // three channels + full range
    state.counters["stage_point_evaluations"] = eq + 2 * measured;
    state.counters["allocations_per_refresh"] = double(allocations) / double(state.iterations());
    state.counters["visible_curves"] = visibleCurves(*plot);
    state.counters["curves"] = plot->sourceCurveCount();
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMicrosecond);

void BM_EditToPixels(benchmark::State &state)
{
    AppModel *model = g_window->appModel();
    const QList<ElemFilterBank *> &banks = g_window->subCurveBanks();
    if (banks.isEmpty() || banks.first()->filterCount() < 3)
        fail("no SUEQ stage to edit");
    ElemFilter *stage = banks.first()->filterAt(2);
    const QModelIndex gain = model->indexOfElem(stage, AppModel::LevelColumn);
    if (!gain.isValid())
        fail("the SUEQ stage has no index");
    const double original = stage->level();
    bool up = false;
    for (auto _ : state) {
        up = !up;
        model->setData(gain, original + (up ? 0.5 : 0.0));
        QApplication::processEvents();
    }
    model->setData(gain, original);
    QApplication::processEvents();
    const PlotWidget *plot = g_window->plot();
    state.counters["plot_width"] = plot->width();
    state.counters["plot_height"] = plot->height();
    state.counters["window_width"] = g_window->width();
    state.counters["window_height"] = g_window->height();
}
BENCHMARK(BM_EditToPixels)->Unit(benchmark::kMicrosecond);

void BM_BareReplot(benchmark::State &state)
{
    const PlotWidget *main = g_window->plot();
    QwtPlot plot;
    plot.setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
    plot.setAxisScale(QwtPlot::xBottom, main->axisScaleDiv(QwtPlot::xBottom).lowerBound(),
                      main->axisScaleDiv(QwtPlot::xBottom).upperBound());
    plot.setAxisScale(QwtPlot::yLeft, main->axisScaleDiv(QwtPlot::yLeft).lowerBound(),
                      main->axisScaleDiv(QwtPlot::yLeft).upperBound());
    int points = 0;
    for (int i = 0; i < main->sourceCurveCount(); ++i) {
        const QwtPlotCurve *source = main->sourceCurve(i);
        const auto *data = static_cast<const RawSeriesData *>(source->data());
        auto *curve = new QwtPlotCurve;
        curve->setPen(source->pen());
        curve->setRawSamples(data->xData(), data->yData(), int(data->size()));
        curve->setVisible(source->isVisible());
        curve->attach(&plot);
        points += source->isVisible() ? int(data->size()) : 0;
    }
    plot.resize(main->size());
    plot.show();
    if (!QTest::qWaitForWindowExposed(&plot))
        fail("the reference plot is not shown");
    for (auto _ : state) {
        // As the edit does when it evaluates the curves: the painting of the
        // iteration before may leave AVX state that slows SSE code down.
        clearUpperVectorHalves();
        plot.replot();
        QApplication::processEvents();
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_BareReplot)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        MainWindow window(false);
        window.setMessageSink([](MainWindow::MessageKind, const QString &, const QString &text) {
            std::fprintf(stderr, "bench_plot: message: %s\n", qPrintable(text));
        });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            fail("the main window is not shown");
        if (!window.plot())
            fail("the built-in design did not load");
        importCurves(window);
        g_window = &window;
        benchmark::RunSpecifiedBenchmarks();
        g_window = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
