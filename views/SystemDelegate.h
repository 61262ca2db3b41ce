#pragma once

#include <QItemDelegate>

// Editor conversions of the system element for its widget mapper: the
// automatic stand-by time-out is stored in seconds and shown in minutes
// (fractional) in a QDoubleSpinBox; the daisy-chain columns can be edited
// with a combo box of decimal numbers. Reads and writes through AppModel.
class SystemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit SystemDelegate(QObject *parent = nullptr);

    // Time-out column only: minutes = seconds / 60. The box's signals are
    // held meanwhile, so filling it never writes.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Time-out: seconds = minutes x 60, truncated toward zero, 1 to 65535 (an
    // untouched editor writes the stored seconds back unchanged). Daisy-chain
    // position and length: a combo box's current text as an unsigned number.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
