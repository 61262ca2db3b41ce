#pragma once

#include "ImportedCurve.h"
#include "PlotDataSource.h"

#include <QList>

#include <memory>

class CascadeResponse;
class ComplexCascadeResponse;
class ElemFilterBank;

// An imported measured curve on the import grid, shown as the measurement
// would be with the EQ as it is now: the EQ in force at the import (captured
// right after loading) is taken out and the current EQ put in, on every
// levels(). Right after a capture the curve is the measurement itself.
//
// The bank lists are not owned and must outlive the source (or the next
// capture or load, which forgets them).
//
// The EQ is evaluated with fast cascades on the stored frequencies
// (grid-only trigonometry), made by the first capture after a load, so that
// levels() allocates nothing.
class SweepPlotDataSource : public PlotDataSource
{
    Q_OBJECT

public:
    explicit SweepPlotDataSource(QObject *parent = nullptr);
    ~SweepPlotDataSource() override;

    const double *frequencies() const override { return m_curve.frequencies(); }
    // The prediction; computed now.
    double *levels() override;
    double pointCount() const override { return m_curve.count(); }

    // Replaces the measurement (see ImportedCurve::load); the offset returns
    // to 0 and the previous capture is forgotten. Emits update().
    void loadCurve(const double *freq, const double *level, int npts);

    // Records the EQ of one output (the summed dB response of the banks in
    // *list) at the stored frequencies.
    void captureEq(QList<ElemFilterBank *> *list);
    // The prediction follows the banks of the EQ captured at the import.
    bool dependsOn(const ElemFilterBank *bank) const override;
    // Records the EQ of the full-range sum of three outputs: the magnitude of
    // the complex sum of the three cascades' responses, since the outputs add
    // acoustically. A null list adds a flat unity branch.
    void captureEqBranches(QList<ElemFilterBank *> *a, QList<ElemFilterBank *> *b, QList<ElemFilterBank *> *c);

    int count() const { return m_curve.count(); }
    double offset() const { return m_curve.offset(); }
    // The stored measurement, offset included, without EQ correction.
    const double *measuredLevels() const { return m_curve.levels(); }
    // The EQ in dB captured at each stored point.
    const double *eqAtImport() const { return m_eqAtImport; }
    bool branchMode() const { return m_branchMode; }

public slots:
    // Level offset in dB applied to the stored measurement.
    void setOffset(double offset);

private:
    // Branch responses from the filters as they are now; the sum goes into
    // m_sumRe/m_sumIm.
    void computeBranchSum();
    // Evaluators over the stored frequencies, made when first needed after a load.
    CascadeResponse &cascade();
    ComplexCascadeResponse &complexCascade();

    static constexpr int BranchCount = 3;

    ImportedCurve m_curve;
    QList<ElemFilterBank *> *m_bankList = nullptr;
    QList<ElemFilterBank *> *m_branchLists[BranchCount] = {nullptr, nullptr, nullptr};
    double m_eqAtImport[IMPORT_GRID_POINTS];
    double m_sumRe[IMPORT_GRID_POINTS];
    double m_sumIm[IMPORT_GRID_POINTS];
    double m_predicted[IMPORT_GRID_POINTS];
    bool m_branchMode = false;
    std::unique_ptr<CascadeResponse> m_cascade;
    std::unique_ptr<ComplexCascadeResponse> m_complexCascade;
};
