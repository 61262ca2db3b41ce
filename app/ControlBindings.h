#pragma once

#include <QModelIndex>
#include <QObject>

#include <array>

class AppModel;
class DaisyChainWidget;
class ElemModel;
class MuxWidget;
class QDataWidgetMapper;
class QWidget;

namespace Ui {
class MainWindow;
}

// The widget mappers that tie the form's controls to the elements of the
// current design, through AppModel, in manual submit mode.
//
// The controls' change signals are connected to their mapper's submit() once,
// at construction; the mappings themselves exist only between two loads:
// bind() makes them for a newly installed design, clear() drops them before
// the next one is installed. While nothing is bound, submitting writes nothing.
//
// Filling the controls from a design never writes back into it: a mapper
// with two controls would otherwise submit the second one's stale value when
// the first one changes, and a value outside a control's range would be
// replaced by the clamped one.
//
// The form and the two widgets the window adds to it are not owned and must
// outlive the bindings; the mappers are children of `parent`.
class ControlBindings : public QObject
{
    Q_OBJECT

public:
    // One mapper per bound element (two for the system element, whose
    // daisy-chain widget carries two values), in binding order.
    enum Mapper {
        SubCrossover,
        SatCrossover,
        SubPolarity,
        SubLevel,
        LeftPolarity,
        LeftLevel,
        RightPolarity,
        RightLevel,
        SubDelay,
        LeftDelay,
        RightDelay,
        SubMute,
        SubOutMute,
        LeftMute,
        RightMute,
        MasterMute,
        LimiterBypass,
        System,
        System2,
        Optiongroup,
        MapperCount
    };

    // Crossover frequency in Hz and output level in dB, as the binding sets them.
    static constexpr int CrossoverMinHz = 50;
    static constexpr int CrossoverMaxHz = 200;
    static constexpr double LevelMinDb = -100.0;
    static constexpr double LevelMaxDb = 12.0;
    // Delay step in the shown unit (the delay editor sets its own per unit).
    static constexpr double DelayStep = 0.1;

    ControlBindings(Ui::MainWindow *form, MuxWidget *limiterBypass, DaisyChainWidget *daisyChain, QObject *parent);

    // Binds every control whose element the design has, in the order of the
    // Mapper enum; the option group only when it has at least one option.
    // `model` must already show `design`.
    void bind(AppModel *model, ElemModel *design);
    // Drops every mapping (the model and roots stay).
    void clear();
    // Clears and remakes the three delay bindings, so that the spin boxes
    // show the stored sample counts in the design's current delay unit.
    void rebindDelays(AppModel *model, ElemModel *design);

    bool isBound(Mapper mapper) const;
    QDataWidgetMapper *mapper(Mapper mapper) const { return m_mappers[mapper]; }
    void submit(Mapper mapper);

private:
    // Binds one element row: model, root, the mappings (widget, column,
    // property; an empty property uses the mapper's item delegate), current
    // row. The mapped widgets' signals are held while they are filled.
    struct Mapping {
        QWidget *widget;
        int column;
        const char *property;
    };
    void bindRow(Mapper which, AppModel *model, const QModelIndex &root, int row,
                 std::initializer_list<Mapping> mappings);
    void bindDelay(Mapper which, const char *name, QWidget *spinBox, AppModel *model, ElemModel *design);
    void connectSubmits();

    Ui::MainWindow *m_form;
    MuxWidget *m_limiterBypass;
    DaisyChainWidget *m_daisyChain;
    std::array<QDataWidgetMapper *, MapperCount> m_mappers{};
    std::array<bool, MapperCount> m_bound{};
};
