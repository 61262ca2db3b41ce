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
// goes through setData, which stores the value in the element's live slot
// (so filter stages and crossovers redesign their sections at once) and then
// announces it with the change signal of the element's kind; the elements
// themselves emit nothing.
//
// The tree, by the kind of the parent item:
//   no parent      row 0: the design (ElemModel), in any column
//   ElemModel      rows 0..9 the element groups in document order (mixer2,
//                  crossover, mux2way, volumectrl, filterbank, delay,
//                  polarityswitch, multiplier, limiter, mutectrl), row 10 the
//                  system, row 11 the option group
//   ElemGroup      its members; columns per AppModel::Column and the kind enums
//   ElemFilterBank its stages, columns Name .. Bandwidth
//   ElemOptiongroup its options, column 0
//   ElemOption     rows 0..9 its element groups, in the same order as above
// Only column 0 of an item has children. An index carries the Elem* of its
// item; the model does not own the design, and the design must stay alive
// until the next setRoot.
class AppModel : public QAbstractItemModel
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

    // Columns of an ordinary element; the filter stage names are those of
    // the EQ table headers. ParamColumn is the first (often only) parameter.
    enum Column {
        NameColumn = 0,
        I2cAddrColumn = 1,
        ParamColumn = 2,
        TypeColumn = 2,  // stage type: name, or the code under Qt::UserRole
        FreqColumn = 3,  // Hz
        LevelColumn = 4, // dB
        QColumn = 5,
        BandwidthColumn = 6 // octaves, stored as Q
    };

    enum Mixer2Column { Scalar1Column = 2, Scalar2Column = 3 };
    enum CrossoverColumn { IsHpfColumn = 2, XovrFreqColumn = 3, AlignmentColumn = 4 };
    enum LimiterColumn {
        EnableColumn = 2,
        ThresholdColumn = 3, // dB
        RatioColumn = 4,
        AttackTimeColumn = 5,
        DecayTimeColumn = 6,
        EstTimeColumn = 7
    };
    enum SystemColumn {
        ObeyVolumePotColumn = 0,
        AutoTimeoutColumn = 1, // seconds
        DaisyChainPosColumn = 2,
        DaisyChainLengthColumn = 3,
        // Write only: position in bits 4..11, length in bits 0..3.
        DaisyChainPackedColumn = 4
    };
    enum OptiongroupColumn { SelectionColumn = 0 };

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
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "MUTE" .. "PEQ" for codes 0..9, the decimal code for any other.
    static QString stageTypeName(int code);

signals:
    void filterChanged(ElemFilter *filter);
    void xovrChanged(ElemCrossover *crossover);
    void mixerChanged(ElemMixer2 *mixer);
    void muxChanged(ElemMux2Way *mux);
    void volumeChanged(ElemVolumeCtrl *volume);
    void delayChanged(ElemDelay *delay);
    void polarityChanged(ElemPolaritySwitch *polarity);
    void multiplierChanged(ElemMultiplier *mult);
    void limiterChanged(ElemLimiter *limiter);
    void muteChanged(ElemMuteCtrl *mute);
    void sysChanged(ElemSystem *system);
    void optiongroupChanged(ElemOptiongroup *optiongroup);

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

    QVariant stageData(const ElemFilter *stage, int column, int role) const;
    bool setStageData(const QModelIndex &index, ElemFilter *stage, const QVariant &value);
    bool setSystemData(ElemSystem *system, int column, const QVariant &value);

    ElemModel *m_root = nullptr;
};

Q_DECLARE_METATYPE(ElemFilter *)
Q_DECLARE_METATYPE(ElemCrossover *)
Q_DECLARE_METATYPE(ElemMixer2 *)
Q_DECLARE_METATYPE(ElemMux2Way *)
Q_DECLARE_METATYPE(ElemVolumeCtrl *)
Q_DECLARE_METATYPE(ElemDelay *)
Q_DECLARE_METATYPE(ElemPolaritySwitch *)
Q_DECLARE_METATYPE(ElemMultiplier *)
Q_DECLARE_METATYPE(ElemLimiter *)
Q_DECLARE_METATYPE(ElemMuteCtrl *)
Q_DECLARE_METATYPE(ElemSystem *)
Q_DECLARE_METATYPE(ElemOptiongroup *)
