#include "SweepPlotDataSource.h"

#include "BankResponse.h"
#include "Biquad.h"
#include "CascadeResponse.h"
#include "ComplexCascadeResponse.h"

#include <algorithm>
#include <cmath>

namespace {

// 10 log10(re^2 + im^2): the level in dB of a complex amplitude.
inline double powerDb(double re, double im)
{
    return 10.0 * std::log10(re * re + im * im);
}

} // namespace

SweepPlotDataSource::SweepPlotDataSource(QObject *parent) : PlotDataSource(QColor(), true, parent)
{
    std::fill(std::begin(m_eqAtImport), std::end(m_eqAtImport), 0.0);
    std::fill(std::begin(m_sumRe), std::end(m_sumRe), 0.0);
    std::fill(std::begin(m_sumIm), std::end(m_sumIm), 0.0);
    std::fill(std::begin(m_predicted), std::end(m_predicted), 0.0);
}

SweepPlotDataSource::~SweepPlotDataSource() = default;

CascadeResponse &SweepPlotDataSource::cascade()
{
    if (!m_cascade)
        m_cascade = std::make_unique<CascadeResponse>(m_curve.frequencies(), m_curve.count(), SAMPLE_RATE);
    return *m_cascade;
}

ComplexCascadeResponse &SweepPlotDataSource::complexCascade()
{
    if (!m_complexCascade)
        m_complexCascade = std::make_unique<ComplexCascadeResponse>(m_curve.frequencies(), m_curve.count(),
                                                                    SAMPLE_RATE);
    return *m_complexCascade;
}

void SweepPlotDataSource::loadCurve(const double *freq, const double *level, int npts)
{
    m_curve.load(freq, level, npts);
    // The evaluators belong to the old frequencies.
    m_cascade.reset();
    m_complexCascade.reset();
    // The old capture belongs to the old grid points: until the new capture
    // the curve shows the measurement as it is.
    m_bankList = nullptr;
    std::fill(std::begin(m_branchLists), std::end(m_branchLists), nullptr);
    m_branchMode = false;
    std::fill(m_eqAtImport, m_eqAtImport + m_curve.count(), 0.0);
    emit update();
}

void SweepPlotDataSource::captureEq(QList<ElemFilterBank *> *list)
{
    m_bankList = list;
    std::fill(std::begin(m_branchLists), std::end(m_branchLists), nullptr);
    m_branchMode = false;
    const int n = m_curve.count();
    std::fill(m_eqAtImport, m_eqAtImport + n, 0.0);
    addBankResponses(list, cascade(), m_eqAtImport);
}

void SweepPlotDataSource::captureEqBranches(QList<ElemFilterBank *> *a, QList<ElemFilterBank *> *b,
                                            QList<ElemFilterBank *> *c)
{
    m_bankList = nullptr;
    m_branchLists[0] = a;
    m_branchLists[1] = b;
    m_branchLists[2] = c;
    m_branchMode = true;
    computeBranchSum();
    const int n = m_curve.count();
    for (int i = 0; i < n; ++i)
        m_eqAtImport[i] = powerDb(m_sumRe[i], m_sumIm[i]);
}

void SweepPlotDataSource::computeBranchSum()
{
    const int n = m_curve.count();
    std::fill(m_sumRe, m_sumRe + n, 0.0);
    std::fill(m_sumIm, m_sumIm + n, 0.0);
    for (int b = 0; b < BranchCount; ++b)
        addComplexBankResponses(m_branchLists[b], complexCascade(), m_sumRe, m_sumIm);
}

double *SweepPlotDataSource::levels()
{
    const int n = m_curve.count();
    const double *measured = m_curve.levels();
    for (int i = 0; i < n; ++i)
        m_predicted[i] = measured[i] - m_eqAtImport[i];

    if (m_branchMode) {
        computeBranchSum();
        for (int i = 0; i < n; ++i)
            m_predicted[i] += powerDb(m_sumRe[i], m_sumIm[i]);
    } else if (m_bankList) {
        addBankResponses(m_bankList, cascade(), m_predicted);
    }
    return m_predicted;
}

void SweepPlotDataSource::setOffset(double offset)
{
    m_curve.setOffset(offset);
    emit update();
}

bool SweepPlotDataSource::dependsOn(const ElemFilterBank *bank) const
{
    auto *key = const_cast<ElemFilterBank *>(bank);
    if (m_bankList && m_bankList->contains(key))
        return true;
    for (const QList<ElemFilterBank *> *list : m_branchLists) {
        if (list && list->contains(key))
            return true;
    }
    return false;
}
