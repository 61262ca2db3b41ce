#include "DiffPlotDataSource.h"

#include "SweepPlotDataSource.h"
#include "TargetPlotDataSource.h"

#include <algorithm>

namespace {

// First index in [from, n) whose frequency is at or above f, or n.
int firstAtOrAbove(const double *freqs, int from, int n, double f)
{
    int i = from;
    while (i < n && !(freqs[i] >= f))
        ++i;
    return i;
}

} // namespace

DiffPlotDataSource::DiffPlotDataSource(QObject *parent) : PlotDataSource(Qt::green, false, parent)
{
    std::fill(std::begin(m_freqs), std::end(m_freqs), 0.0);
    std::fill(std::begin(m_levelArray), std::end(m_levelArray), 0.0);
}

void DiffPlotDataSource::setSweep(SweepPlotDataSource *sweep)
{
    m_sweep = sweep;
    findCommonRange();
}

void DiffPlotDataSource::setTarget(TargetPlotDataSource *target)
{
    m_target = target;
    findCommonRange();
}

void DiffPlotDataSource::findCommonRange()
{
    m_count = 0;
    if (!m_sweep || !m_target)
        return;

    const int sn = m_sweep->count();
    const int tn = m_target->count();
    const double *sf = m_sweep->frequencies();
    const double *tf = m_target->frequencies();
    m_seenSweepCount = sn;
    m_seenTargetCount = tn;
    m_seenSweepFirst = sn > 0 ? sf[0] : 0.0;
    m_seenTargetFirst = tn > 0 ? tf[0] : 0.0;
    if (sn < 1 || tn < 1)
        return;

    const double start = std::max(sf[0], tf[0]);
    const double end = std::min(sf[sn - 1], tf[tn - 1]);

    m_sweepStart = firstAtOrAbove(sf, 0, sn, start);
    m_sweepEnd = firstAtOrAbove(sf, m_sweepStart, sn, end) - 1;
    m_targetStart = firstAtOrAbove(tf, 0, tn, start);
    m_targetEnd = firstAtOrAbove(tf, m_targetStart, tn, end) - 1;

    // Both partners lie on the import grid, so the two runs have the same
    // length; the shorter one bounds the reads all the same.
    const int count = std::min(m_sweepEnd - m_sweepStart, m_targetEnd - m_targetStart) + 1;
    if (count <= 0)
        return;
    std::copy(sf + m_sweepStart, sf + m_sweepStart + count, m_freqs);
    m_count = count;
}

bool DiffPlotDataSource::partnersChanged() const
{
    const int sn = m_sweep->count();
    const int tn = m_target->count();
    return sn != m_seenSweepCount || tn != m_seenTargetCount
        || (sn > 0 && m_sweep->frequencies()[0] != m_seenSweepFirst)
        || (tn > 0 && m_target->frequencies()[0] != m_seenTargetFirst);
}

double *DiffPlotDataSource::levels()
{
    if (!m_sweep || !m_target) {
        m_count = 0;
        m_levelArray[0] = 0.0;
        return m_levelArray;
    }
    if (partnersChanged())
        findCommonRange();

    const double *measured = m_sweep->levels();
    const double *target = m_target->levels();
    for (int i = 0; i < m_count; ++i)
        m_levelArray[i] = measured[m_sweepStart + i] - target[m_targetStart + i];
    return m_levelArray;
}

bool DiffPlotDataSource::dependsOn(const ElemFilterBank *bank) const
{
    return m_sweep && m_sweep->dependsOn(bank);
}
