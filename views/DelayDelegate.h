#pragma once

#include <QItemDelegate>

// Shows a delay element's sample count (48000 Hz) in the design's delay unit
// and converts what the user enters back to samples. Installed on the widget
// mapper of each delay spin box (a QDoubleSpinBox mapped to the delay's
// parameter column); reads and writes through AppModel, so every write
// reaches the element's live value and its change signal.
//
// Units follow the design's delayUnit (ElemModel::DelayUnit): 0 inches,
// 1 centimetres, anything else milliseconds. Each direction has its own constant (the amplifier's tables
// were made that way): 0.023542 ft per sample is not the reciprocal of
// 42.778 samples per ft, so samples -> inches -> samples may not round-trip.
class DelayDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit DelayDelegate(QObject *parent = nullptr);

    // Maximum, single step and value of the spin box from the stored samples;
    // the box's signals are held meanwhile, so filling it never writes.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // The entered value as samples, truncated toward zero, at least 1. An
    // editor that still shows the stored count (the user changed nothing)
    // writes the stored count back unchanged.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // samples x 0.023542 x 12 (in), samples x 0.007175 x 100 (cm), samples x 0.020833 (ms).
    static double samplesToUnits(int samples, int unit);
    // value x 42.778 / 12 (in), value x 139.373 / 100 (cm), value x 48 (ms),
    // truncated toward zero (and held within the int range); not raised to 1.
    static int unitsToSamples(double value, int unit);
    // 217 in, 551 cm, 16 ms: about 770 samples in each unit.
    static double unitMaximum(int unit);
    // 1 in, 1 cm, 0.1 ms.
    static double unitStep(int unit);

private:
    static int delayUnitOf(const QModelIndex &index);
};
