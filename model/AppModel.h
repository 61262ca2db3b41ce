#pragma once

#include "ElemCrossover.h"
#include "ElemDelay.h"
#include "ElemFilter.h"
#include "ElemLimiter.h"
#include "ElemMixer2.h"
#include "ElemMultiplier.h"
#include "ElemMuteCtrl.h"
#include "ElemMux2Way.h"
#include "ElemOptiongroup.h"
#include "ElemPolaritySwitch.h"
#include "ElemSystem.h"
#include "ElemVolumeCtrl.h"

#include <QAbstractItemModel>
#include <QMetaType>

class ElemModel;

// The item model through which every editor reaches the design. Every write
// goes through setData, which has the element store the value in its live
// slot (so filter stages and crossovers redesign their sections at once) and
// then announces it with elemChanged; the elements themselves emit nothing.
// Each element kind reads and writes its own columns (Elem::fieldData); the
// columns and the user roles are those of ElemFields, which AppModel presents
// as its own.
//
// The tree, by the kind of the parent item:
//   no parent      row 0: the design (ElemModel), in any column
//   ElemModel      rows 0..9 the element groups in document order (mixer2,
//                  crossover, mux2way, volumectrl, filterbank, delay,
//                  polarityswitch, multiplier, limiter, mutectrl), row 10 the
//                  system, row 11 the option group
//   ElemGroup      its members; columns per ElemFields::Column and the kind enums
//   ElemFilterBank its stages, columns Name .. Bandwidth
//   ElemOptiongroup its options, column 0
//   ElemOption     rows 0..9 its element groups, in the same order as above
// Only column 0 of an item has children. An index carries the Elem* of its
// item; the model does not own the design, and the design must stay alive
// until the next setRoot.
class AppModel : public QAbstractItemModel, public ElemFields
{
    Q_OBJECT

public:
    // Rows of the design's children (and, 0..9, of an option's children).
    enum TopRow {
        Mixer2Row = 0,
        CrossoverRow = 1,
        Mux2WayRow = 2,
        VolumeCtrlRow = 3,
        FilterBankRow = 4,
        DelayRow = 5,
        PolaritySwitchRow = 6,
        MultiplierRow = 7,
        LimiterRow = 8,
        MuteCtrlRow = 9,
        SystemRow = 10,
        OptiongroupRow = 11,
        TopRowCount = 12,
        OptionRowCount = 10
    };

    explicit AppModel(QObject *parent = nullptr);

    // Installs a newly read design (or none) with a model reset. Not owned.
    void setRoot(ElemModel *model);
    ElemModel *root() const { return m_root; }

    // The item of an index of this model, or null for an invalid index, an
    // index of another model, or when no design is set.
    Elem *elemAt(const QModelIndex &index) const;
    // The index of an element of the current design in the given column, or
    // an invalid index when the element is not (or no longer) in the tree.
    QModelIndex indexOfElem(const Elem *elem, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Edit role only. After the element has stored the value, dataChanged
    // for the cells it reports changed (Elem::fieldsChangedBy), then
    // elemChanged.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // An element of the design changed its values other than through
    // setData (a whole import of a bank's stages): dataChanged for every
    // column of its row, so that the views show it again. Announces no edit.
    void showChangedElem(const Elem *elem);

signals:
    // Once for every accepted write, with the element written (a filter
    // stage, not its bank).
    void elemChanged(Elem *elem);

private:
    // Row of an element among its parent's children, or -1 when the parent
    // does not hold it.
    static int rowInParent(const Elem *elem);
    // The child item of a parent item at a row, or null.
    static Elem *childAt(const Elem *parent, int row);
    static int childCount(const Elem *parent);
    static int childColumnCount(const Elem *parent);
    // Whether (row, column) is an index under the parent item.
    static bool hasChild(const Elem *parent, int row, int column);

    ElemModel *m_root = nullptr;
};

Q_DECLARE_METATYPE(Elem *)
