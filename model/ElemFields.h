#pragma once

#include <qnamespace.h>

// How the item model lays out the elements' values: the roles beyond Qt's own
// and the table columns of each element kind. The elements read and write
// their fields by these numbers; AppModel presents them as its own
// (AppModel::FreqColumn, AppModel::TypeCodeRole).
struct ElemFields {
    // Besides the display and edit roles (which give the cell's text, or a
    // number or flag where the editor wants one).
    enum Role {
        // On a filter stage's type column, the type code instead of its name;
        // the cell's text elsewhere.
        TypeCodeRole = Qt::UserRole,
        // The cell's text, as the editors read a value back to check it.
        CellTextRole = Qt::UserRole + 1
    };

    // Columns of an ordinary element; the filter stage names are those of
    // the EQ table headers. ParamColumn is the first (often only) parameter.
    enum Column {
        NameColumn = 0,
        I2cAddrColumn = 1,
        ParamColumn = 2,
        TypeColumn = 2,  // stage type: name, or the code under TypeCodeRole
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

    // The columns first..last of one row, or none at all.
    struct Span {
        int first = -1;
        int last = -1;
        bool isEmpty() const { return first < 0; }
    };
};
