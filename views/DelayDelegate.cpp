#include "DelayDelegate.h"

#include "AppModel.h"
#include "ElemModel.h"
#include "SpinBoxClamp.h"
#include "SpinBoxShownValue.h"

#include <QDoubleSpinBox>
#include <QSignalBlocker>

#include <cmath>
#include <limits>

DelayDelegate::DelayDelegate(QObject *parent) : QItemDelegate(parent)
{}

double DelayDelegate::samplesToUnits(int samples, int unit)
{
    switch (unit) {
    case ElemModel::Inches:
        return samples * 0.023542 * 12;
    case ElemModel::Centimetres:
        return samples * 0.007175 * 100;
    default:
        return samples * 0.020833;
    }
}

int DelayDelegate::unitsToSamples(double value, int unit)
{
    double samples;
    switch (unit) {
    case ElemModel::Inches:
        samples = value * 42.778 / 12;
        break;
    case ElemModel::Centimetres:
        samples = value * 139.373 / 100;
        break;
    default:
        samples = value * 48;
        break;
    }
    samples = std::trunc(samples);
    if (std::isnan(samples))
        return 0;
    if (samples >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (samples <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(samples);
}

double DelayDelegate::unitMaximum(int unit)
{
    switch (unit) {
    case ElemModel::Inches:
        return 217;
    case ElemModel::Centimetres:
        return 551;
    default:
        return 16;
    }
}

double DelayDelegate::unitStep(int unit)
{
    switch (unit) {
    case ElemModel::Inches:
    case ElemModel::Centimetres:
        return 1;
    default:
        return 0.1;
    }
}

int DelayDelegate::delayUnitOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const AppModel *>(index.model());
    return model && model->root() ? model->root()->delayUnit() : ElemModel::Inches;
}

void DelayDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QDoubleSpinBox *>(editor);
    if (!box)
        return;
    const int samples = index.data(Qt::EditRole).toInt();
    const int unit = delayUnitOf(index);
    // Filling the box is not an edit: a box that submits on valueChanged
    // would otherwise write the value clamped by the new maximum, or a
    // converted one, back into the design.
    const QSignalBlocker hold(box);
    SpinBoxClamp::install(box);
    box->setMaximum(unitMaximum(unit));
    box->setSingleStep(unitStep(unit));
    box->setValue(samplesToUnits(samples, unit));
}

void DelayDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = qobject_cast<QDoubleSpinBox *>(editor);
    if (!box || !model)
        return;
    box->interpretText();
    const int unit = delayUnitOf(index);
    const int stored = index.data(Qt::EditRole).toInt();
    int samples = SpinBoxShownValue::shows(*box, samplesToUnits(stored, unit)) ? stored
                                                                               : unitsToSamples(box->value(), unit);
    if (samples < 1)
        samples = 1;
    model->setData(index, samples, Qt::EditRole);
}
