#include "CurveExport.h"

#include "CurveText.h"
#include "DiffPlotDataSource.h"
#include "EQPlotDataSource.h"
#include "PlotCurves.h"
#include "SweepPlotDataSource.h"
#include "TamsuVersion.h"
#include "TargetPlotDataSource.h"

#include <QAction>
#include <QMenu>
#include <QSaveFile>

namespace {

const char *const ChannelNames[PlotCurves::ChannelCount] = {"Sub", "Left", "Right", "Full Range"};

bool shown(PlotDataSource *source)
{
    return source && source->isEnabled() && int(source->pointCount()) > 0;
}

} // namespace

CurveExport::CurveExport(PlotCurves *curves, QObject *parent) : QObject(parent), m_curves(curves)
{}

QVector<CurveExport::Entry> CurveExport::shownCurves() const
{
    QVector<Entry> out;
    auto add = [&out](PlotDataSource *source, int channel, const char *what) {
        if (shown(source))
            out.append(
                {QStringLiteral("%1 %2").arg(QLatin1String(ChannelNames[channel]), QLatin1String(what)), source});
    };
    for (int ch = 0; ch < PlotCurves::EqCurveCount; ++ch)
        add(m_curves->eqCurve(PlotCurves::Channel(ch)), ch, "EQ");
    for (int ch = 0; ch < PlotCurves::ChannelCount; ++ch) {
        add(m_curves->targetCurve(PlotCurves::Channel(ch)), ch, "target");
        add(m_curves->sweepCurve(PlotCurves::Channel(ch)), ch, "measured");
        add(m_curves->diffCurve(PlotCurves::Channel(ch)), ch, "difference");
    }
    return out;
}

QByteArray CurveExport::text(const Entry &entry, bool csv)
{
    // levels() first: computed sources fill their arrays there.
    const double *levels = entry.source->levels();
    const double *freqs = entry.source->frequencies();
    const int n = int(entry.source->pointCount());
    if (csv)
        return CurveText::csvText(freqs, levels, n);
    return CurveText::measurementText(
        {QStringLiteral("Tamsu Quelmor %1: %2 curve as plotted").arg(QLatin1String(TAMSU_VERSION), entry.name)}, freqs,
        levels, n);
}

void CurveExport::fillMenu(QMenu *menu)
{
    for (const Entry &entry : shownCurves()) {
        for (const bool csv : {false, true}) {
            QAction *action = menu->addAction(
                QStringLiteral("Save %1 as %2...")
                    .arg(entry.name, csv ? QStringLiteral("CSV") : QStringLiteral("measurement text")));
            const Entry e = entry;
            connect(action, &QAction::triggered, this,
                    [this, e, csv] { emit exportRequested(e.name, text(e, csv), csv); });
        }
    }
}

QString CurveExport::writeFile(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return QStringLiteral("ERROR! Could not write %1: %2").arg(path, file.errorString());
    return QString();
}
