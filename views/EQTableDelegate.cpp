#include "EQTableDelegate.h"

#include "AppModel.h"
#include "Biquad.h"
#include "ElemFilter.h"
#include "SpinBoxClamp.h"
#include "SpinBoxShownValue.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

// 1.122 - 1 as double arithmetic gives it (0.12200000000000011): the step
// the frequency editor has always used, about a sixth of an octave.
const double SixthOctaveFactor = 1.122 - 1.0;

// Q limits of the editors.
constexpr double QMin = FilterLimits::QMin;
constexpr double QMaxPeq = FilterLimits::QMaxPeq;
constexpr double QMaxOther = FilterLimits::QMaxOther;

// Level and Q a stage gets when its type changes.
constexpr double ResetLevelDb = 0.0;
constexpr double ResetQPeq = 4.0;
constexpr double ResetQOther = 0.71;

constexpr double TopFrequency = 20000.0;

const ElemFilter *stageAt(const QModelIndex &index)
{
    const auto *model = qobject_cast<const AppModel *>(index.model());
    const Elem *e = model ? model->elemAt(index) : nullptr;
    return e && e->elemKind() == KindFilter ? static_cast<const ElemFilter *>(e) : nullptr;
}

int stageTypeAt(const QModelIndex &index)
{
    return index.sibling(index.row(), AppModel::TypeColumn).data(AppModel::TypeCodeRole).toInt();
}

// The cell's text as a number (the cells are C-locale fixed-point text).
double cellValue(const QModelIndex &index)
{
    return index.data(Qt::DisplayRole).toString().toDouble();
}

bool isValueColumn(int column)
{
    return column >= AppModel::FreqColumn && column <= AppModel::BandwidthColumn;
}

} // namespace

EQTableDelegate::EQTableDelegate(QObject *parent) : QItemDelegate(parent)
{}

double EQTableDelegate::frequencyStep(double hz)
{
    return std::max(1.0, hz * SixthOctaveFactor);
}

double EQTableDelegate::frequencyLow(int type, double fmin)
{
    if (type == BSHLF)
        return std::max(fmin, 50.0);
    if (type == TSHLF)
        return std::max(fmin, 1000.0);
    return fmin;
}

double EQTableDelegate::frequencyHigh(double fmax)
{
    return fmax > 0.0 && fmax < TopFrequency ? fmax : TopFrequency;
}

double EQTableDelegate::frequencyMiddle(double low, double high)
{
    // std::round rounds halves away from zero.
    return std::round(std::sqrt(low * high) / 10.0) * 10.0;
}

QWidget *EQTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const ElemFilter *stage = stageAt(index);
    if (!stage)
        return QItemDelegate::createEditor(parent, option, index);
    const int column = index.column();

    if (column == AppModel::TypeColumn) {
        auto *combo = new QComboBox(parent);
        for (int code : stage->allowedTypes()) {
            combo->addItem(Biquad::typeName(code), code);
            combo->setItemData(combo->count() - 1, filterTypeDescription(code), Qt::ToolTipRole);
        }
        // Connected only now, so that filling the box does not apply a type.
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EQTableDelegate::comboChanged);
        return combo;
    }

    if (isValueColumn(column)) {
        auto *box = new QDoubleSpinBox(parent);
        box->setKeyboardTracking(false);
        SpinBoxClamp::install(box);
        const bool peq = stageTypeAt(index) == PEQ;
        switch (column) {
        case AppModel::FreqColumn:
            box->setRange(stage->fmin(), stage->fmax());
            break;
        case AppModel::LevelColumn:
            box->setRange(stage->dBmin(), stage->dBmax());
            break;
        case AppModel::QColumn:
            box->setRange(QMin, peq ? QMaxPeq : QMaxOther);
            break;
        default: // bandwidth: the bandwidths of the Q limits
            box->setRange(qToBandwidth(peq ? QMaxPeq : QMaxOther), qToBandwidth(QMin));
            break;
        }
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &EQTableDelegate::spinBoxChanged);
        return box;
    }

    return new QLineEdit(parent);
}

void EQTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const int column = index.column();
    if (column == AppModel::TypeColumn) {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (!combo)
            return;
        // Codes beyond the named types show as numbers and match no item:
        // the selection then stays where it is.
        const int i = combo->findText(index.data(Qt::DisplayRole).toString(), Qt::MatchFixedString);
        if (i >= 0) {
            const QSignalBlocker hold(combo);
            combo->setCurrentIndex(i);
        }
        return;
    }
    if (!isValueColumn(column))
        return;
    auto *box = qobject_cast<QDoubleSpinBox *>(editor);
    if (!box)
        return;
    const double value = cellValue(index);
    switch (column) {
    case AppModel::FreqColumn:
        box->setDecimals(0);
        box->setSingleStep(frequencyStep(value));
        break;
    case AppModel::QColumn:
        box->setSingleStep(stageTypeAt(index) == PEQ ? 0.5 : 0.1);
        break;
    case AppModel::BandwidthColumn:
        box->setSingleStep(0.1);
        break;
    default:
        break;
    }
    const QSignalBlocker hold(box);
    box->setValue(value);
}

void EQTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!model)
        return;
    const int column = index.column();

    if (isValueColumn(column)) {
        auto *box = qobject_cast<QDoubleSpinBox *>(editor);
        if (!box)
            return;
        box->interpretText();
        const double value = box->value();
        if (column == AppModel::FreqColumn) {
            box->setDecimals(0);
            box->setSingleStep(frequencyStep(value));
        }
        if (SpinBoxShownValue::shows(*box, cellValue(index)))
            return;
        model->setData(index, value, Qt::EditRole);
        return;
    }

    if (column != AppModel::TypeColumn)
        return;
    auto *combo = qobject_cast<QComboBox *>(editor);
    const ElemFilter *stage = stageAt(index);
    if (!combo || !stage || combo->currentIndex() < 0)
        return;
    const int newType = combo->currentData().toInt();
    const int oldType = model->data(index, AppModel::TypeCodeRole).toInt();
    if (newType == oldType)
        return;

    // Each write is its own setData, so the stage is redesigned and announced
    // after each; the type goes in after level and Q so that its own redesign
    // already uses them.
    const int row = index.row();
    model->setData(index.sibling(row, AppModel::LevelColumn), ResetLevelDb, Qt::EditRole);
    model->setData(index.sibling(row, AppModel::QColumn), newType == PEQ ? ResetQPeq : ResetQOther, Qt::EditRole);
    model->setData(index, newType, Qt::EditRole);

    const QModelIndex freqIndex = index.sibling(row, AppModel::FreqColumn);
    const double f = model->data(freqIndex, AppModel::CellTextRole).toDouble();
    const double low = frequencyLow(newType, stage->fmin());
    const double high = frequencyHigh(stage->fmax());
    if (f < low || f > high)
        model->setData(freqIndex, frequencyMiddle(low, high), Qt::EditRole);
}

void EQTableDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    auto *view = qobject_cast<QTableView *>(parent());
    if (!view) {
        QItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    editor->setGeometry(view->columnViewportPosition(index.column()), view->rowViewportPosition(index.row()),
                        view->columnWidth(index.column()), view->rowHeight(index.row()));
}

void EQTableDelegate::spinBoxChanged()
{
    if (auto *box = qobject_cast<QDoubleSpinBox *>(sender()))
        emit commitData(box);
}

void EQTableDelegate::comboChanged(int)
{
    if (auto *combo = qobject_cast<QComboBox *>(sender())) {
        emit commitData(combo);
        emit closeEditor(combo);
    }
}
