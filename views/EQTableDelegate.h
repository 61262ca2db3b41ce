#pragma once

#include <QItemDelegate>

// Edits the stages of a filter bank in an EQ table (a QTableView over
// AppModel whose root is the bank, so rows are stages and columns are
// AppModel's stage columns). Column 2 gets a combo box of the stage's allowed
// types; choosing one applies it and closes the editor, and resets the
// stage's level, Q and, when it falls outside the new type's range, its
// frequency. Columns 3 to 6 get a double spin box (keyboard tracking off)
// whose range comes from the stage and its type and whose every confirmed
// value is written at once. Every write goes through AppModel::setData.
//
// Must be constructed with its table view as parent: editors are placed on
// that view's cells.
class EQTableDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit EQTableDelegate(QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Never writes: the editor's own change signals are held while it is filled.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Spin boxes: the confirmed value, unless the editor still shows the
    // cell's text (the cell shows rounded values; an untouched editor must not
    // round the stage). Combo box: the type change sequence, nothing when the
    // type is the current one.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Single step of the frequency editor: about a sixth of an octave of the
    // current frequency (Hz), at least 1 Hz.
    static double frequencyStep(double hz);
    // Where a type change moves a frequency that is outside [low, high] for
    // the new type: the geometric middle, rounded to a multiple of 10 Hz.
    // low is the stage's fmin, at least 50 Hz for BSHLF and 1000 Hz for
    // TSHLF; high is 20000 Hz, or the stage's fmax when that is lower.
    static double frequencyLow(int type, double fmin);
    static double frequencyHigh(double fmax);
    static double frequencyMiddle(double low, double high);

public slots:
    void comboChanged(int curIndex);
    void spinBoxChanged();
};
