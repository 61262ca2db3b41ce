// Undo and redo in the real window against the simulated amplifier, and the
// recovery file that keeps unsaved edits when the window closes.
#include "AppModel.h"
#include "CurveBanks.h"
#include "EQPlotDataSource.h"
#include "EditHistory.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "LimiterDialog.h"
#include "PlotCurves.h"
#include "RecoveryFile.h"
#include "WindowRig.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUndoStack>
#include <QtTest>

namespace {

// The Sub EQ curve as the plot holds it.
QVector<double> subEqLevels(MainWindow *window)
{
    EQPlotDataSource *eq = window->curves()->eqCurve(PlotCurves::Sub);
    const double *levels = eq->levels();
    return QVector<double>(levels, levels + int(eq->pointCount()));
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void eachKindOfEditUndoneAndRedone_data();
    void eachKindOfEditUndoneAndRedone();
    void spinBoxDragIsOneStep();
    void separateFieldsAreSeparateSteps();
    void replacingTheDesignStartsAFreshHistory_data();
    void replacingTheDesignStartsAFreshHistory();
    void saveToAmplifierKeepsTheHistory();

    void recoveryFileFollowsEditsAndSaves();
    void recoveryOfferedAfterARestart();
    void corruptRecoveryFileSetAside();
    void windowClosesAtOnce();

private:
    static QString recoveryPath() { return RecoveryFile::defaultPath(); }
};

void TestUndo::init()
{
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(recoveryPath());
}

enum class EditKind { TableCell, SpinBox, Button, Combo, LimiterDialog };
Q_DECLARE_METATYPE(EditKind)

void TestUndo::eachKindOfEditUndoneAndRedone_data()
{
    QTest::addColumn<EditKind>("kind");
    QTest::newRow("EQ table cell") << EditKind::TableCell;
    QTest::newRow("level spin box") << EditKind::SpinBox;
    QTest::newRow("mute button") << EditKind::Button;
    QTest::newRow("crossover combo") << EditKind::Combo;
    QTest::newRow("limiter dialog control") << EditKind::LimiterDialog;
}

// The design, the plot and the frames sent to the amplifier follow undo and
// redo exactly as they follow the edit.
void TestUndo::eachKindOfEditUndoneAndRedone()
{
    QFETCH(EditKind, kind);
    WindowRig rig(QStringLiteral("Tamsu KX20 Subwoofer"), QStringLiteral("SIM00001"), true);
    QVERIFY(rig.connectAndPush());
    MainWindow *w = rig.window.get();
    QAction *undo = rig.control<QAction>("undoAction");
    QAction *redo = rig.control<QAction>("redoAction");
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());

    const QByteArray before = w->design()->toXmlBytes();
    const QVector<double> plotBefore = subEqLevels(w);
    rig.clearTraffic();
    switch (kind) {
    case EditKind::TableCell: {
        AppModel *model = w->appModel();
        ElemFilterBank *bank = CurveBanks::filterBank(w->design(), QStringLiteral("SUEQ"));
        const QModelIndex level = model->index(0, AppModel::LevelColumn, model->indexOfElem(bank));
        QVERIFY(model->setData(model->index(0, AppModel::TypeColumn, model->indexOfElem(bank)), int(PEQ)));
        QVERIFY(model->setData(level, 5.5));
        break;
    }
    case EditKind::SpinBox: {
        auto *box = rig.control<QDoubleSpinBox>("subLevelDB");
        box->setValue(box->value() - 7);
        break;
    }
    case EditKind::Button:
        rig.control<QPushButton>("muteSubButton")->click();
        break;
    case EditKind::Combo: {
        auto *combo = rig.control<QComboBox>("subXovrAlignCombo");
        combo->setCurrentIndex((combo->currentIndex() + 2) % combo->count());
        break;
    }
    case EditKind::LimiterDialog: {
        rig.control<QPushButton>("subLimiter")->click();
        auto *dialog = w->findChild<LimiterDialog *>();
        QVERIFY(dialog);
        auto *threshold = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("slimLThreshDSB"));
        QVERIFY(threshold);
        threshold->setValue(threshold->value() - 3);
        break;
    }
    }
    const QByteArray after = w->design()->toXmlBytes();
    const QVector<double> plotAfter = subEqLevels(w);
    QVERIFY(after != before);
    QVERIFY(undo->isEnabled());
    const QList<QByteArray> editFrames = rig.writes();
    QVERIFY(!editFrames.isEmpty());

    // Undo: the design as before, written to the amplifier at once.
    rig.clearTraffic();
    while (undo->isEnabled())
        undo->trigger();
    QCOMPARE(w->design()->toXmlBytes(), before);
    QCOMPARE(subEqLevels(w), plotBefore);
    QVERIFY(!rig.writes().isEmpty());
    QVERIFY(redo->isEnabled());

    // Redo: the same frames as the edit made.
    rig.clearTraffic();
    while (redo->isEnabled())
        redo->trigger();
    QCOMPARE(w->design()->toXmlBytes(), after);
    QCOMPARE(subEqLevels(w), plotAfter);
    // The frames of the edit again, ending as the edit ended (a control with
    // two fields writes the element once per field, a write that changed
    // nothing is no step; the redo writes each step once).
    const QList<QByteArray> redoFrames = rig.writes();
    QVERIFY(!redoFrames.isEmpty());
    QCOMPARE(redoFrames.last(), editFrames.last());
    for (const QByteArray &frame : redoFrames)
        QVERIFY(editFrames.contains(frame));
    QVERIFY(rig.messages.isEmpty());
}

// An arrow held down (one write per repeat) is one step.
void TestUndo::spinBoxDragIsOneStep()
{
    WindowRig rig;
    auto *box = rig.control<QDoubleSpinBox>("subLevelDB");
    const double start = box->value();
    for (int i = 0; i < 12; ++i)
        box->stepBy(-1);
    QVERIFY(box->value() < start);
    QUndoStack *stack = rig.window->history()->stack();
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(box->value(), start);
    QVERIFY(!stack->canUndo());
}

void TestUndo::separateFieldsAreSeparateSteps()
{
    WindowRig rig;
    auto *sub = rig.control<QDoubleSpinBox>("subLevelDB");
    auto *left = rig.control<QDoubleSpinBox>("leftLevelDB");
    const double subStart = sub->value(), leftStart = left->value();
    sub->setValue(subStart - 2);
    left->setValue(leftStart - 3);
    QUndoStack *stack = rig.window->history()->stack();
    QCOMPARE(stack->count(), 2);
    stack->undo();
    QCOMPARE(left->value(), leftStart);
    QCOMPARE(sub->value(), subStart - 2);
}

enum class Replace { New, Open, Revert, Factory, LoadFromAmplifier };
Q_DECLARE_METATYPE(Replace)

void TestUndo::replacingTheDesignStartsAFreshHistory_data()
{
    QTest::addColumn<Replace>("replace");
    QTest::newRow("Create New Design") << Replace::New;
    QTest::newRow("Load From Disk") << Replace::Open;
    QTest::newRow("Revert To Last Saved") << Replace::Revert;
    QTest::newRow("Reload Factory Settings") << Replace::Factory;
    QTest::newRow("Load From Amplifier") << Replace::LoadFromAmplifier;
}

void TestUndo::replacingTheDesignStartsAFreshHistory()
{
    QFETCH(Replace, replace);
    QTemporaryDir dir;
    WindowRig rig;
    if (replace == Replace::LoadFromAmplifier)
        QVERIFY(rig.connectAndPush());
    auto *box = rig.control<QDoubleSpinBox>("subLevelDB");
    box->setValue(box->value() - 4);
    QAction *undo = rig.control<QAction>("undoAction");
    QVERIFY(undo->isEnabled());
    switch (replace) {
    case Replace::New:
        rig.control<QAction>("newDesignAction")->trigger();
        break;
    case Replace::Open:
        rig.nextPath = writeFile(dir, QStringLiteral("kx20.pf3"), builtInFile("kx20"));
        rig.control<QAction>("loadFromDiskAction")->trigger();
        break;
    case Replace::Revert:
        rig.control<QAction>("revertAction")->trigger();
        break;
    case Replace::Factory:
        rig.control<QAction>("factorySettingsAction")->trigger();
        break;
    case Replace::LoadFromAmplifier:
        rig.control<QAction>("loadFromDeviceAction")->trigger();
        break;
    }
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QVERIFY(!undo->isEnabled());
    QCOMPARE(rig.window->history()->stack()->count(), 0);
}

// The design read back after a save to the amplifier is the design edited:
// its edits can still be taken back.
void TestUndo::saveToAmplifierKeepsTheHistory()
{
    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    auto *box = rig.control<QDoubleSpinBox>("subLevelDB");
    const double start = box->value();
    box->setValue(start - 5);
    rig.control<QAction>("saveToDeviceAction")->trigger();
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QAction *undo = rig.control<QAction>("undoAction");
    QVERIFY(undo->isEnabled());
    rig.clearTraffic();
    undo->trigger();
    QCOMPARE(box->value(), start);
    QVERIFY(!rig.writes().isEmpty());
}

void TestUndo::recoveryFileFollowsEditsAndSaves()
{
    QTemporaryDir dir;
    WindowRig rig;
    RecoveryFile *recovery = rig.window->recovery();
    QCOMPARE(recovery->path(), recoveryPath());
    QVERIFY(!QFile::exists(recoveryPath()));

    auto *box = rig.control<QDoubleSpinBox>("subLevelDB");
    box->setValue(box->value() - 6);
    // Written within a second of the edit, not at once.
    QVERIFY(recovery->pending());
    QVERIFY(!QFile::exists(recoveryPath()));
    QSignalSpy written(recovery, &RecoveryFile::written);
    QVERIFY(written.wait(RecoveryFile::DelayMs + 1000));
    QCOMPARE(written.at(0).at(0).toBool(), true);
    QFile file(recoveryPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), rig.window->design()->toXmlBytes());
    file.close();

    // A clean save leaves nothing unsaved.
    rig.nextPath = QDir(dir.path()).filePath(QStringLiteral("saved.pf3"));
    rig.control<QAction>("saveToDiskAction")->trigger();
    QVERIFY(rig.messages.isEmpty());
    QVERIFY(!QFile::exists(recoveryPath()));
    QVERIFY(!recovery->pending());

    // So does a save to the amplifier.
    box->setValue(box->value() + 2);
    recovery->flush();
    QVERIFY(QFile::exists(recoveryPath()));
    QVERIFY(rig.connectAndPush());
    QVERIFY(!QFile::exists(recoveryPath()));
}

// The window closed with unsaved edits: the next start offers them, without
// popping anything up, and recovering loads them as a load from disk would.
void TestUndo::recoveryOfferedAfterARestart()
{
    QByteArray edited;
    {
        WindowRig rig;
        QVERIFY(!rig.control<QAction>("recoverAction")->isEnabled());
        auto *box = rig.control<QDoubleSpinBox>("subLevelDB");
        box->setValue(box->value() - 9);
        edited = rig.window->design()->toXmlBytes();
        // Closed within the second: the edit is written as the window goes.
    }
    QVERIFY(QFile::exists(recoveryPath()));

    WindowRig rig;
    QAction *recover = rig.control<QAction>("recoverAction");
    QVERIFY(recover->isEnabled());
    QVERIFY(rig.messages.isEmpty());
    QVERIFY(rig.window->design()->toXmlBytes() != edited);
    recover->trigger();
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QCOMPARE(rig.window->design()->toXmlBytes(), edited);
    QVERIFY(!recover->isEnabled());
    // Still unsaved: the file stays until a save.
    QVERIFY(QFile::exists(recoveryPath()));
}

void TestUndo::corruptRecoveryFileSetAside()
{
    QVERIFY(QDir().mkpath(QFileInfo(recoveryPath()).absolutePath()));
    const QByteArray junk("<design><system><model>KX20</model></sys");
    {
        QFile file(recoveryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    WindowRig rig;
    QVERIFY(!rig.control<QAction>("recoverAction")->isEnabled());
    QVERIFY(rig.messages.isEmpty());
    QVERIFY(!QFile::exists(recoveryPath()));
    const QString aside = rig.window->recovery()->setAsidePath();
    QVERIFY(!aside.isEmpty());
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), junk);
    kept.remove();
}

// Closing still asks nothing, even with unsaved edits.
void TestUndo::windowClosesAtOnce()
{
    WindowRig rig;
    rig.window->show();
    auto *box = rig.control<QDoubleSpinBox>("subLevelDB");
    box->setValue(box->value() - 1);
    QVERIFY(rig.window->close());
    QVERIFY(rig.messages.isEmpty());
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
