#pragma once

#include "ElemBlock.h"
#include "FilterLimits.h"

#include <QVector>

class ElemFilter;

// An ordered list of biquad stages sharing one DSP address. The bank has no
// parameters of its own; its allowed types and limits are copied into each
// stage when the stage is created, so they must be set first.
class ElemFilterBank : public ElemBlock
{
public:
    using ElemBlock::ElemBlock;
    ~ElemFilterBank() override;

    int elemKind() const override { return KindFilterBank; }
    int fieldCount() const override { return 1; }
    const char *xmlTag() const override { return "filterbank"; }

    int filterCount() const { return m_filters.size(); }
    ElemFilter *filterAt(int i) const { return (i >= 0 && i < m_filters.size()) ? m_filters.at(i) : nullptr; }
    // Takes ownership.
    void appendFilter(ElemFilter *filter);
    // Destroys every stage.
    void clearFilters();

    const FilterLimits &limits() const { return m_limits; }
    FilterLimits &limits() { return m_limits; }
    const QVector<int> &allowedTypes() const { return m_limits.allowedTypes; }

    void commitLive() override;
    void restoreFactory() override;
    void restoreSaved() override;
    QString toXml() const override;
    // Only the name: a bank's parameters are its stages'.
    QVariant fieldData(int column, int) const override { return column == NameColumn ? QVariant(name()) : QVariant(); }
    // A bank's parameters are its stages'.
    void writeParameters(QString &, int) const override {}
    bool readParameter(const QStringRef &, const QString &, int) override { return false; }

private:
    QVector<ElemFilter *> m_filters;
    FilterLimits m_limits;
};
