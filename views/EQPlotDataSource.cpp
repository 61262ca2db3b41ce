#include "EQPlotDataSource.h"

#include "BankResponse.h"

#include <algorithm>

EQPlotDataSource::EQPlotDataSource(QList<ElemFilterBank *> *bankList, QObject *parent)
    : PlotDataSource(parent)
    , m_bankList(bankList)
{
    fillPlotGrid(m_freqs);
    std::fill(m_levelArray, m_levelArray + PLOT_POINTS, 0.0);
}

double *EQPlotDataSource::levels()
{
    std::fill(m_levelArray, m_levelArray + PLOT_POINTS, 0.0);
    addBankResponses(m_bankList, m_freqs, m_levelArray, PLOT_POINTS);
    return m_levelArray;
}

void EQPlotDataSource::setColor(QColor color)
{
    m_color = color;
    emit update();
}

void EQPlotDataSource::setEnabled(bool enabled)
{
    m_enabled = enabled;
    emit update();
}
