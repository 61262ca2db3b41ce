#pragma once

#include "FrequencyGrid.h"
#include "PlotDataSource.h"

#include <QList>

#include <memory>

class CascadeResponse;
class ElemFilterBank;

// The summed response in dB of a list of filter banks, on the plot's
// 1000-point grid (fillPlotGrid), recomputed on every levels() so that the
// curve always shows the filters as they are now.
class EQPlotDataSource : public PlotDataSource
{
    Q_OBJECT

public:
    // bankList is not owned and must outlive the source; null gives a flat 0 dB line.
    explicit EQPlotDataSource(QList<ElemFilterBank *> *bankList, QObject *parent = nullptr);
    ~EQPlotDataSource() override;

    const double *frequencies() const override { return m_freqs; }
    double *levels() override;
    double pointCount() const override { return PLOT_POINTS; }

    QList<ElemFilterBank *> *bankList() const { return m_bankList; }
    bool dependsOn(const ElemFilterBank *bank) const override
    {
        return m_bankList && m_bankList->contains(const_cast<ElemFilterBank *>(bank));
    }

private:
    QList<ElemFilterBank *> *m_bankList;
    double m_freqs[PLOT_POINTS];
    double m_levelArray[PLOT_POINTS];
    std::unique_ptr<CascadeResponse> m_cascade;
};
