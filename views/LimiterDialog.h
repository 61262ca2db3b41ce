#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

class AppModel;
class Elem;
class ElemFilterBank;
class ElemModel;
class LimiterPlotWidget;
class PlotWidget;
class QDataWidgetMapper;
class QKeyEvent;

namespace Ui {
class LimiterDialog;
}

// Editor of the dual-band limiter of the option selected when it opens: the
// split filters "SLIMLPF" and "SLIMHPF" (tables, plotted), the post-limiter
// bank "POSTLIMFLT" (table), and the limiters "SLIML", "SLIMH" and "HRDLIM"
// (fields, transfer curves plotted). Every edit goes straight into the design
// through the AppModel, which announces it like any other edit; the dialog
// keeps no copy, so closing it keeps every change.
//
// The dialog deletes itself when it is closed (OK, Escape or the window's
// close button; Enter does not close it), and closes itself when the model
// is reset, since its bindings belong to the design that goes away.
// Elements missing from the design are skipped with their controls; a design
// whose selection names no option leaves every control unbound.
class LimiterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LimiterDialog(QWidget *parent = nullptr);
    ~LimiterDialog() override;

    // Binds the controls to the selected option's elements. Call once, right
    // after construction. Binding writes nothing into the design.
    void setModel(AppModel *model);

    PlotWidget *freqPlot() const { return m_freqPlot; }
    LimiterPlotWidget *limiterPlot() const { return m_limiterPlot; }

public slots:
    // Recomputes the split-filter curves.
    void redraw();
    // Redraws after a filter stage's edit (connected to AppModel::elemChanged);
    // the other kinds do not change the split-filter curves.
    void elemChanged(Elem *elem);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts the dialog's Escape filter in front of every field's other filters.
    void claimEscape();
    void submitLow();
    void submitHigh();
    void submitHard();
    void releaseDesign();

    std::unique_ptr<Ui::LimiterDialog> m_ui;
    QPointer<AppModel> m_appModel;
    PlotWidget *m_freqPlot = nullptr;
    LimiterPlotWidget *m_limiterPlot = nullptr;
    ElemModel *m_design = nullptr;
    QList<ElemFilterBank *> m_lowBankList;
    QList<ElemFilterBank *> m_highBankList;
    QDataWidgetMapper *m_lowMapper = nullptr;
    QDataWidgetMapper *m_highMapper = nullptr;
    QDataWidgetMapper *m_hardMapper = nullptr;
    // True while setModel fills the controls: their change signals must not
    // write the half-filled set of fields back into the design.
    bool m_binding = false;
};
