#include "EQPlotDataSource.h"

#include "BankResponse.h"
#include "Biquad.h"
#include "CascadeResponse.h"

#include <algorithm>

EQPlotDataSource::EQPlotDataSource(QList<ElemFilterBank *> *bankList, QObject *parent)
    : PlotDataSource(QColor(), true, parent), m_bankList(bankList)
{
    fillPlotGrid(m_freqs);
    std::fill(m_levelArray, m_levelArray + PLOT_POINTS, 0.0);
    m_cascade = std::make_unique<CascadeResponse>(m_freqs, PLOT_POINTS, SAMPLE_RATE);
}

EQPlotDataSource::~EQPlotDataSource() = default;

double *EQPlotDataSource::levels()
{
    writeBankResponses(m_bankList, *m_cascade, m_levelArray);
    return m_levelArray;
}
