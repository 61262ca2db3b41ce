#include "PlotWidget.h"

#include "BankResponse.h"
#include "Biquad.h"
#include "CascadeResponse.h"
#include "FreqHzDraw.h"
#include "PlotDataSource.h"
#include "RawSeriesData.h"

#include <qwt_picker_machine.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>

namespace {

// Pen width and stacking of an emphasised (active) and an ordinary bank curve.
constexpr int ActiveWidth = 2;
constexpr int NormalWidth = 1;
constexpr double ActiveZ = 1.0;
constexpr double NormalZ = 0.0;

// Data-source curves are always 2 pixels wide.
constexpr int SourceWidth = 2;

// The axis shows a margin of 5 % below fMin and 10 % above fMax.
constexpr double FreqMarginBelow = 0.95;
constexpr double FreqMarginAbove = 1.1;

} // namespace

struct PlotWidget::BankCurve {
    QList<ElemFilterBank *> *banks = nullptr; // not owned
    QwtPlotCurve *curve = nullptr;            // attached; deleted here or by the plot
    RawSeriesData *data = nullptr;            // owned by curve
    QPen pen;
    double levels[PLOT_POINTS];
};

struct PlotWidget::SourceCurve {
    PlotDataSource *source = nullptr; // not owned
    QwtPlotCurve *curve = nullptr;
    RawSeriesData *data = nullptr;
    QPen pen;
};

namespace {

// Frequency and level under the mouse, shown next to the cursor.
class ReadoutPicker : public QwtPlotPicker
{
public:
    explicit ReadoutPicker(QWidget *canvas)
        : QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::CrossRubberBand, QwtPicker::AlwaysOn, canvas)
    {
        setObjectName(QStringLiteral("plotReadout"));
        setStateMachine(new QwtPickerTrackerMachine);
        setTrackerPen(QPen(Qt::white));
        setRubberBandPen(QPen(Qt::gray, 1.0, Qt::DotLine));
    }

protected:
    QwtText trackerTextF(const QPointF &pos) const override
    {
        QwtText text(PlotWidget::readout(pos));
        text.setBackgroundBrush(QBrush(QColor(10, 10, 10, 200)));
        return text;
    }
};

} // namespace

QString PlotWidget::readout(const QPointF &point)
{
    // Whole hertz from 100 Hz up, tenths below; levels in tenths of a dB.
    const double hz = point.x();
    const QString freq = hz >= 100.0 ? QString::number(qRound(hz)) : QString::number(hz, 'f', 1);
    double db = std::round(point.y() * 10.0) / 10.0;
    if (db == 0.0)
        db = 0.0; // no "-0.0"
    return QStringLiteral("%1 Hz, %2 dB").arg(freq, QString::number(db, 'f', 1));
}

PlotWidget::PlotWidget(QWidget *parent) : QwtPlot(parent)
{
    setGeometry(0, 0, 420, 280);
    setCanvasBackground(QColor(10, 10, 10));

    setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
    setAxisScale(QwtPlot::xBottom, m_fMin, m_fMax);
    m_freqScaleDraw = new FreqHzDraw;
    setAxisScaleDraw(QwtPlot::xBottom, m_freqScaleDraw);
    setAxisScale(QwtPlot::yLeft, m_levelMin, m_levelMax);
    setAxisMaxMajor(QwtPlot::xBottom, 6);
    setAxisMaxMinor(QwtPlot::xBottom, 10);
    // Room at the right end for the small labels of minor ticks: the axis
    // only reserves space for the labels of its major ticks.
    axisWidget(QwtPlot::xBottom)->setMinBorderDist(0, 16);

    m_grid = new QwtPlotGrid;
    m_grid->enableXMin(true);
    m_grid->setMajorPen(QPen(Qt::white, 1.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    m_grid->setMinorPen(QPen(Qt::gray, 1.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    m_grid->attach(this);

    // Axis titles in the scales' colour, and a readout under the mouse.
    setAxisTitle(QwtPlot::xBottom, QStringLiteral("Hz"));
    setAxisTitle(QwtPlot::yLeft, QStringLiteral("dB"));
    new ReadoutPicker(canvas());

    fillPlotGrid(m_freqs);
    m_cascade = std::make_unique<CascadeResponse>(m_freqs, PLOT_POINTS, SAMPLE_RATE);
}

// Attached curves and the grid are deleted by QwtPlot.
PlotWidget::~PlotWidget() = default;

QColor PlotWidget::curveColor(int tabNum)
{
    static const QColor colors[] = {Qt::red, Qt::green, Qt::cyan, Qt::magenta, Qt::yellow};
    if (tabNum < 0 || tabNum >= int(sizeof colors / sizeof colors[0]))
        return QColor();
    return colors[tabNum];
}

const QwtPlotCurve *PlotWidget::bankCurve(int i) const
{
    return (i >= 0 && i < bankCurveCount()) ? m_bankCurves[size_t(i)]->curve : nullptr;
}

const double *PlotWidget::bankLevels(int i) const
{
    return (i >= 0 && i < bankCurveCount()) ? m_bankCurves[size_t(i)]->levels : nullptr;
}

const QwtPlotCurve *PlotWidget::sourceCurve(int i) const
{
    return (i >= 0 && i < sourceCurveCount()) ? m_sourceCurves[size_t(i)]->curve : nullptr;
}

void PlotWidget::addCurve(QList<ElemFilterBank *> *fbList, int tabNum)
{
    auto bc = std::make_unique<BankCurve>();
    bc->banks = fbList;
    writeBankResponses(fbList, *m_cascade, bc->levels);

    bc->pen = QPen(curveColor(tabNum), NormalWidth);
    m_tabToCurve[tabNum] = bankCurveCount();

    bc->curve = new QwtPlotCurve;
    bc->curve->setYAxis(QwtPlot::yLeft);
    bc->curve->setPen(bc->pen);
    bc->data = new RawSeriesData;
    bc->data->setRawSamples(m_freqs, bc->levels, PLOT_POINTS);
    bc->curve->setData(bc->data);
    bc->curve->attach(this);
    m_bankCurves.push_back(std::move(bc));

    replotIfEnabled();
}

void PlotWidget::computeBankCurve(int index)
{
    BankCurve &bc = *m_bankCurves[size_t(index)];
    writeBankResponses(bc.banks, *m_cascade, bc.levels);

    // Restyled only on a change, so that a refresh does not detach the pen
    // that the curve shares.
    const bool active = index == m_activeCurve;
    const int width = active ? ActiveWidth : NormalWidth;
    if (bc.pen.width() != width)
        bc.pen.setWidth(width);
    bc.curve->setZ(active ? ActiveZ : NormalZ);
    bc.curve->setPen(bc.pen);
    bc.data->setRawSamples(m_freqs, bc.levels, PLOT_POINTS);
    bc.curve->itemChanged();
}

void PlotWidget::updateCurve(QList<ElemFilterBank *> *fbList)
{
    bool found = false;
    for (int i = 0; i < bankCurveCount(); ++i) {
        if (m_bankCurves[size_t(i)]->banks == fbList) {
            computeBankCurve(i);
            found = true;
        }
    }
    if (found)
        replotIfEnabled();
}

void PlotWidget::setActiveTab(int tabNum)
{
    const auto it = m_tabToCurve.constFind(tabNum);
    m_activeCurve = it != m_tabToCurve.constEnd() ? it.value() : -1;
    updateAllCurves();
}

void PlotWidget::updateAllCurves()
{
    for (int i = 0; i < bankCurveCount(); ++i)
        computeBankCurve(i);
    for (auto &sc : m_sourceCurves)
        refreshSourceCurve(*sc);
    replotIfEnabled();
}

void PlotWidget::updateCurvesDependingOn(const ElemFilterBank *bank)
{
    for (int i = 0; i < bankCurveCount(); ++i) {
        const QList<ElemFilterBank *> *banks = m_bankCurves[size_t(i)]->banks;
        if (banks && banks->contains(const_cast<ElemFilterBank *>(bank)))
            computeBankCurve(i);
    }
    for (auto &sc : m_sourceCurves) {
        if (sc->source->dependsOn(bank))
            refreshSourceCurve(*sc);
    }
    replotIfEnabled();
}

void PlotWidget::addDataSource(PlotDataSource *source)
{
    if (!source)
        return;
    auto sc = std::make_unique<SourceCurve>();
    sc->source = source;
    sc->pen = QPen(source->color(), SourceWidth);
    sc->curve = new QwtPlotCurve;
    sc->curve->setYAxis(QwtPlot::yLeft);
    sc->curve->setPen(sc->pen);
    sc->data = new RawSeriesData;
    // The levels first: sources that compute them do so now, and may set the
    // point count while doing it.
    const double *levels = source->levels();
    sc->data->setRawSamples(source->frequencies(), levels, int(source->pointCount()));
    sc->curve->setData(sc->data);
    sc->curve->attach(this);
    m_sourceCurves.push_back(std::move(sc));
    // A source destroyed while still attached must not leave the curve
    // reading its arrays.
    connect(source, &QObject::destroyed, this, &PlotWidget::forgetSource, Qt::UniqueConnection);

    if (source->isEnabled())
        replotIfEnabled();
}

void PlotWidget::refreshSourceCurve(SourceCurve &sc)
{
    const QColor color = sc.source->color();
    if (sc.pen.color() != color)
        sc.pen.setColor(color);
    sc.curve->setPen(sc.pen);
    sc.curve->setVisible(sc.source->isEnabled());
    const double *levels = sc.source->levels();
    sc.data->setRawSamples(sc.source->frequencies(), levels, int(sc.source->pointCount()));
    sc.curve->itemChanged();
}

void PlotWidget::removeDataSource(PlotDataSource *source)
{
    const auto it = std::find_if(m_sourceCurves.begin(), m_sourceCurves.end(),
                                 [source](const std::unique_ptr<SourceCurve> &sc) { return sc->source == source; });
    if (it == m_sourceCurves.end())
        return;
    (*it)->curve->detach();
    delete (*it)->curve;
    m_sourceCurves.erase(it);
    if (!hasSource(source))
        disconnect(source, &QObject::destroyed, this, &PlotWidget::forgetSource);
}

bool PlotWidget::hasSource(const QObject *source) const
{
    return std::any_of(m_sourceCurves.begin(), m_sourceCurves.end(),
                       [source](const std::unique_ptr<SourceCurve> &sc) { return sc->source == source; });
}

void PlotWidget::forgetSource(QObject *source)
{
    // Only the pointer is compared: the source is half destroyed by now.
    for (auto it = m_sourceCurves.begin(); it != m_sourceCurves.end();) {
        if (static_cast<QObject *>((*it)->source) == source) {
            (*it)->curve->detach();
            delete (*it)->curve;
            it = m_sourceCurves.erase(it);
        } else {
            ++it;
        }
    }
}

void PlotWidget::clearCurves()
{
    for (auto &bc : m_bankCurves) {
        bc->curve->detach();
        delete bc->curve;
    }
    m_bankCurves.clear();
    m_tabToCurve.clear();
    for (auto &sc : m_sourceCurves) {
        disconnect(sc->source, &QObject::destroyed, this, &PlotWidget::forgetSource);
        sc->curve->detach();
        delete sc->curve;
    }
    m_sourceCurves.clear();
}

void PlotWidget::autoScale()
{
    m_fMin = 20.0;
    m_fMax = 3000.0;

    double lo = 1000.0;
    double hi = -1000.0;
    for (auto &sc : m_sourceCurves) {
        PlotDataSource *source = sc->source;
        if (!source->isEnabled())
            continue;
        const double *levels = source->levels();
        const int n = int(source->pointCount());
        for (int i = 0; i < n; ++i) {
            lo = std::min(lo, levels[i]);
            hi = std::max(hi, levels[i]);
        }
    }

    // Whole 5 dB steps, never tighter than -15..15 dB and never wider than
    // -60..120 dB (a muted stage gives minus infinity, which ends at -60).
    m_levelMin = std::floor(lo / 5.0) * 5.0;
    if (m_levelMin < -60.0)
        m_levelMin = -60.0;
    else if (m_levelMin > -15.0)
        m_levelMin = -15.0;
    m_levelMax = std::ceil(hi / 5.0) * 5.0;
    if (m_levelMax > 120.0)
        m_levelMax = 120.0;
    else if (m_levelMax < 15.0)
        m_levelMax = 15.0;

    applyFrequencyScale();
    applyLevelScale();
    replotIfEnabled();
}

void PlotWidget::setFMin(double hz)
{
    m_fMin = hz;
    applyFrequencyScale();
    replotIfEnabled();
}

void PlotWidget::setFMax(double hz)
{
    m_fMax = hz;
    applyFrequencyScale();
    replotIfEnabled();
}

void PlotWidget::setLevelMin(double db)
{
    m_levelMin = db;
    applyLevelScale();
    replotIfEnabled();
}

void PlotWidget::setLevelMax(double db)
{
    m_levelMax = db;
    applyLevelScale();
    replotIfEnabled();
}

void PlotWidget::applyFrequencyScale()
{
    setAxisScale(QwtPlot::xBottom, m_fMin * FreqMarginBelow, m_fMax * FreqMarginAbove);
}

void PlotWidget::applyLevelScale()
{
    setAxisScale(QwtPlot::yLeft, m_levelMin, m_levelMax);
}

void PlotWidget::replotIfEnabled()
{
    if (m_replotEnabled)
        replot();
}
