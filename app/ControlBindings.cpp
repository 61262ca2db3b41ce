#include "ControlBindings.h"
#include "ui_MainWindow.h"

#include "AppModel.h"
#include "DaisyChainWidget.h"
#include "DelayDelegate.h"
#include "ElemGroup.h"
#include "ElemModel.h"
#include "MuxWidget.h"
#include "SystemDelegate.h"

#include <QDataWidgetMapper>
#include <QSignalBlocker>

#include <vector>

namespace {

// The group of an element kind and the row of the named element in it, or
// -1 when the design has no such element.
int rowOf(const ElemGroup *group, const char *name)
{
    return group ? group->indexOfName(QLatin1String(name)) : -1;
}

} // namespace

ControlBindings::ControlBindings(Ui::MainWindow *form, MuxWidget *limiterBypass, DaisyChainWidget *daisyChain,
                                 QObject *parent)
    : QObject(parent), m_form(form), m_limiterBypass(limiterBypass), m_daisyChain(daisyChain)
{
    for (QDataWidgetMapper *&mapper : m_mappers) {
        mapper = new QDataWidgetMapper(parent);
        mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    }
    // The delay editor converts between samples and the shown unit, the
    // system editor between seconds and minutes; the mappers own them.
    for (Mapper delay : {SubDelay, LeftDelay, RightDelay})
        m_mappers[delay]->setItemDelegate(new DelayDelegate(m_mappers[delay]));
    m_mappers[System]->setItemDelegate(new SystemDelegate(m_mappers[System]));

    for (QSpinBox *box : {m_form->subXovrSpinBox, m_form->satXovrSpinBox})
        box->setKeyboardTracking(false);
    for (QDoubleSpinBox *box : {m_form->subLevelDB, m_form->leftLevelDB, m_form->rightLevelDB, m_form->subDelayMS,
                                m_form->leftDelayMS, m_form->rightDelayMS})
        box->setKeyboardTracking(false);

    connectSubmits();
}

void ControlBindings::connectSubmits()
{
    auto submitter = [this](Mapper which) { return [this, which] { submit(which); }; };
    const auto comboChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    const auto intChanged = qOverload<int>(&QSpinBox::valueChanged);
    const auto doubleChanged = qOverload<double>(&QDoubleSpinBox::valueChanged);
    Ui::MainWindow *f = m_form;

    connect(f->subXovrAlignCombo, comboChanged, this, submitter(SubCrossover));
    connect(f->subXovrSpinBox, intChanged, this, submitter(SubCrossover));
    connect(f->satXovrAlignCombo, comboChanged, this, submitter(SatCrossover));
    connect(f->satXovrSpinBox, intChanged, this, submitter(SatCrossover));

    connect(f->subPolarity, &QPushButton::toggled, this, submitter(SubPolarity));
    connect(f->leftPolarity, &QPushButton::toggled, this, submitter(LeftPolarity));
    connect(f->rightPolarity, &QPushButton::toggled, this, submitter(RightPolarity));

    connect(f->subLevelDB, doubleChanged, this, submitter(SubLevel));
    connect(f->leftLevelDB, doubleChanged, this, submitter(LeftLevel));
    connect(f->rightLevelDB, doubleChanged, this, submitter(RightLevel));

    connect(f->subDelayMS, doubleChanged, this, submitter(SubDelay));
    connect(f->leftDelayMS, doubleChanged, this, submitter(LeftDelay));
    connect(f->rightDelayMS, doubleChanged, this, submitter(RightDelay));

    connect(f->muteSubButton, &QPushButton::toggled, this, submitter(SubMute));
    connect(f->muteSubOutButton, &QPushButton::toggled, this, submitter(SubOutMute));
    connect(f->muteLeftButton, &QPushButton::toggled, this, submitter(LeftMute));
    connect(f->muteRightButton, &QPushButton::toggled, this, submitter(RightMute));
    connect(f->muteAllButton, &QPushButton::toggled, this, submitter(MasterMute));

    connect(m_limiterBypass, &MuxWidget::toggled, this, submitter(LimiterBypass));
    connect(f->boxEqType, &QPushButton::toggled, this, submitter(Optiongroup));

    connect(f->autoSenseTimeoutMinutes, doubleChanged, this, submitter(System));
    connect(f->obeyVolumePotChkBox, &QCheckBox::clicked, this, submitter(System));
    connect(m_daisyChain, &DaisyChainWidget::daisyChainPosChanged, this, submitter(System));
    connect(m_daisyChain, &DaisyChainWidget::daisyChainLengthChanged, this, submitter(System2));
}

void ControlBindings::submit(Mapper mapper)
{
    // An unbound mapper has no mappings: nothing is written.
    m_mappers[mapper]->submit();
}

bool ControlBindings::isBound(Mapper mapper) const
{
    return m_bound[mapper];
}

void ControlBindings::clear()
{
    for (int i = 0; i < MapperCount; ++i) {
        m_mappers[i]->clearMapping();
        m_bound[i] = false;
    }
}

void ControlBindings::bindRow(Mapper which, AppModel *model, const QModelIndex &root, int row,
                              std::initializer_list<Mapping> mappings)
{
    QDataWidgetMapper *mapper = m_mappers[which];
    // setModel drops the mappings of another model; with the same model it
    // keeps them, so drop them here too.
    mapper->clearMapping();
    mapper->setModel(model);
    mapper->setRootIndex(root);
    std::vector<QSignalBlocker> held;
    for (const Mapping &m : mappings) {
        held.emplace_back(m.widget);
        if (m.property)
            mapper->addMapping(m.widget, m.column, m.property);
        else
            mapper->addMapping(m.widget, m.column);
    }
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper->setCurrentIndex(row);
    m_bound[which] = true;
}

void ControlBindings::bindDelay(Mapper which, const char *name, QWidget *spinBox, AppModel *model, ElemModel *design)
{
    const ElemGroup *delays = design->delays();
    const int row = rowOf(delays, name);
    if (row < 0)
        return;
    auto *box = static_cast<QDoubleSpinBox *>(spinBox);
    {
        const QSignalBlocker hold(box);
        box->setSingleStep(DelayStep);
        box->setKeyboardTracking(false);
    }
    bindRow(which, model, model->indexOfElem(delays), row, {{box, AppModel::ParamColumn, nullptr}});
}

void ControlBindings::bind(AppModel *model, ElemModel *design)
{
    clear();
    if (!model || !design)
        return;
    Ui::MainWindow *f = m_form;

    const ElemGroup *crossovers = design->crossovers();
    auto bindCrossover = [&](Mapper which, const char *name, QComboBox *align, QSpinBox *freq) {
        const int row = rowOf(crossovers, name);
        if (row < 0)
            return;
        {
            const QSignalBlocker hold(freq);
            freq->setRange(CrossoverMinHz, CrossoverMaxHz);
            freq->setKeyboardTracking(false);
        }
        bindRow(which, model, model->indexOfElem(crossovers), row,
                {{align, AppModel::AlignmentColumn, "currentIndex"}, {freq, AppModel::XovrFreqColumn, nullptr}});
    };
    const ElemGroup *polarities = design->polarityswitches();
    auto bindPolarity = [&](Mapper which, const char *name, QPushButton *button) {
        const int row = rowOf(polarities, name);
        if (row >= 0)
            bindRow(which, model, model->indexOfElem(polarities), row, {{button, AppModel::ParamColumn, nullptr}});
    };
    const ElemGroup *volumes = design->volumectrls();
    auto bindLevel = [&](Mapper which, const char *name, QDoubleSpinBox *box) {
        const int row = rowOf(volumes, name);
        if (row < 0)
            return;
        {
            const QSignalBlocker hold(box);
            box->setRange(LevelMinDb, LevelMaxDb);
            box->setKeyboardTracking(false);
        }
        bindRow(which, model, model->indexOfElem(volumes), row, {{box, AppModel::ParamColumn, nullptr}});
    };
    const ElemGroup *mutes = design->mutectrls();
    auto bindMute = [&](Mapper which, const char *name, QPushButton *button) {
        const int row = rowOf(mutes, name);
        if (row >= 0)
            bindRow(which, model, model->indexOfElem(mutes), row, {{button, AppModel::ParamColumn, nullptr}});
    };

    bindCrossover(SubCrossover, "SXVR", f->subXovrAlignCombo, f->subXovrSpinBox);
    bindCrossover(SatCrossover, "LXVR", f->satXovrAlignCombo, f->satXovrSpinBox);
    bindPolarity(SubPolarity, "SPOL", f->subPolarity);
    bindLevel(SubLevel, "SVOL", f->subLevelDB);
    bindPolarity(LeftPolarity, "LPOL", f->leftPolarity);
    bindLevel(LeftLevel, "LVOL", f->leftLevelDB);
    bindPolarity(RightPolarity, "RPOL", f->rightPolarity);
    bindLevel(RightLevel, "RVOL", f->rightLevelDB);
    bindDelay(SubDelay, "SUD", f->subDelayMS, model, design);
    bindDelay(LeftDelay, "LUD", f->leftDelayMS, model, design);
    bindDelay(RightDelay, "RUD", f->rightDelayMS, model, design);
    bindMute(SubMute, "SMUTE", f->muteSubButton);
    bindMute(SubOutMute, "LFMUTE", f->muteSubOutButton);
    bindMute(LeftMute, "LMUTE", f->muteLeftButton);
    bindMute(RightMute, "RMUTE", f->muteRightButton);
    bindMute(MasterMute, "SYSMUTE", f->muteAllButton);

    const ElemGroup *muxes = design->mux2ways();
    const int bypassRow = rowOf(muxes, "SLIMBP");
    if (bypassRow >= 0)
        bindRow(LimiterBypass, model, model->indexOfElem(muxes), bypassRow,
                {{m_limiterBypass, AppModel::ParamColumn, "channel"}});

    // The system element and the option group are rows of the design itself.
    const QModelIndex top = model->indexOfElem(design);
    bindRow(System, model, top, AppModel::SystemRow,
            {{f->autoSenseTimeoutMinutes, AppModel::AutoTimeoutColumn, nullptr},
             {f->obeyVolumePotChkBox, AppModel::ObeyVolumePotColumn, "checked"},
             {m_daisyChain, AppModel::DaisyChainPosColumn, "daisyChainPos"}});
    bindRow(System2, model, top, AppModel::SystemRow,
            {{m_daisyChain, AppModel::DaisyChainLengthColumn, "daisyChainLength"}});
    // The widget stores both values as the mappers write them; the lists
    // follow only when asked.
    m_daisyChain->refill();

    if (design->optiongroup() && design->optiongroup()->optionCount() > 0)
        bindRow(Optiongroup, model, top, AppModel::OptiongroupRow,
                {{f->boxEqType, AppModel::SelectionColumn, "checked"}});
}

void ControlBindings::rebindDelays(AppModel *model, ElemModel *design)
{
    for (Mapper which : {SubDelay, LeftDelay, RightDelay}) {
        m_mappers[which]->clearMapping();
        m_bound[which] = false;
    }
    if (!model || !design)
        return;
    bindDelay(SubDelay, "SUD", m_form->subDelayMS, model, design);
    bindDelay(LeftDelay, "LUD", m_form->leftDelayMS, model, design);
    bindDelay(RightDelay, "RUD", m_form->rightDelayMS, model, design);
}
