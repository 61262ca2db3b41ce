#include "SystemDelegate.h"

#include "AppModel.h"
#include "SpinBoxClamp.h"
#include "SpinBoxShownValue.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>

#include <cmath>

namespace {

// The time-out is a 16-bit count of seconds in the amplifier; the model keeps
// only the low 16 bits, so a larger entry would wrap to a short time-out.
constexpr double MaxTimeoutSeconds = 65535;

} // namespace

SystemDelegate::SystemDelegate(QObject *parent) : QItemDelegate(parent)
{}

void SystemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (index.column() != AppModel::AutoTimeoutColumn)
        return;
    auto *box = qobject_cast<QDoubleSpinBox *>(editor);
    if (!box)
        return;
    // Filling the box is not an edit: the window submits the whole system
    // mapper on valueChanged, which would write controls not yet filled.
    const QSignalBlocker hold(box);
    SpinBoxClamp::install(box);
    box->setValue(index.data(Qt::EditRole).toInt() / 60.0);
}

void SystemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!model)
        return;
    switch (index.column()) {
    case AppModel::AutoTimeoutColumn: {
        auto *box = qobject_cast<QDoubleSpinBox *>(editor);
        if (!box)
            return;
        box->interpretText();
        const int stored = index.data(Qt::EditRole).toInt();
        double seconds = SpinBoxShownValue::shows(*box, stored / 60.0) ? stored : std::trunc(box->value() * 60);
        seconds = qBound(1.0, seconds, MaxTimeoutSeconds);
        model->setData(index, int(seconds), Qt::EditRole);
        return;
    }
    case AppModel::DaisyChainPosColumn:
    case AppModel::DaisyChainLengthColumn: {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (!combo)
            return;
        model->setData(index, combo->currentText().toUInt(nullptr, 10), Qt::EditRole);
        return;
    }
    default:
        return;
    }
}
