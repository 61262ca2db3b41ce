#include "BuiltInDesigns.h"
#include "DaisyChainWidget.h"
#include "MuxWidget.h"

#include "AppModel.h"
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "ElemGroup.h"
#include "ElemModel.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

QStringList items(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QStringList range(int from, int to)
{
    QStringList texts;
    for (int v = from; v <= to; ++v)
        texts << QString::number(v);
    return texts;
}

// A user choice one item up or down, as with the arrow keys: the combo box
// emits activated() for it, as for a choice from its list.
void step(QComboBox *combo, int delta)
{
    QTest::keyClick(combo, delta < 0 ? Qt::Key_Up : Qt::Key_Down);
}

// User choices in order: "p-" is one position up the list, "l+" one length
// down, and so on.
void choose(DaisyChainWidget &widget, const QString &moves)
{
    for (int i = 0; i + 1 < moves.size(); i += 2) {
        QComboBox *combo = moves[i] == QLatin1Char('p') ? widget.posCombo() : widget.lengthCombo();
        step(combo, moves[i + 1] == QLatin1Char('-') ? -1 : 1);
    }
}

const char *const UnassignedDesign = BuiltInDesigns::UnassignedDesign;

} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void daisyChainStartsAtTwoOfThree();
    void daisyChainUserChoices_data();
    void daisyChainUserChoices();
    void daisyChainNeverOffersPositionBeyondLength();
    void daisyChainPropertiesWaitForRefill();
    void daisyChainRefill_data();
    void daisyChainRefill();
    void daisyChainBindsToTheSystemElement();

    void muxChannelProperty_data();
    void muxChannelProperty();
    void muxBindsToTheSelector();
};

void TestSmallWidgets::initTestCase()
{
    initDesignResources();
}

void TestSmallWidgets::daisyChainStartsAtTwoOfThree()
{
    DaisyChainWidget widget;
    QCOMPARE(widget.metaObject()->className(), "DaisyChainWidget");
    QCOMPARE(widget.daisyChainPos(), (unsigned char)2);
    QCOMPARE(widget.daisyChainLength(), (unsigned char)3);
    QCOMPARE(widget.property("daisyChainPos").toInt(), 2);
    QCOMPARE(widget.property("daisyChainLength").toInt(), 3);
    QCOMPARE(items(widget.posCombo()), range(1, 3));
    QCOMPARE(widget.posCombo()->currentText(), QStringLiteral("2"));
    QCOMPARE(items(widget.lengthCombo()), range(2, 4));
    QCOMPARE(widget.lengthCombo()->currentText(), QStringLiteral("3"));

    auto *posLabel = widget.findChild<QLabel *>(QStringLiteral("posLabel"));
    auto *ofLabel = widget.findChild<QLabel *>(QStringLiteral("ofLabel"));
    QVERIFY(posLabel && ofLabel);
    QCOMPARE(posLabel->text(), QStringLiteral("position"));
    QCOMPARE(ofLabel->text(), QStringLiteral("of"));
    QCOMPARE(posLabel->size(), QSize(80, 29));
    QCOMPARE(widget.posCombo()->size(), QSize(37, 22));
}

void TestSmallWidgets::daisyChainUserChoices_data()
{
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("posItems");
    QTest::addColumn<QStringList>("lengthItems");
    QTest::addColumn<int>("posSignals");
    QTest::addColumn<int>("lengthSignals");

    QTest::newRow("position 1 prepends 1 to the lengths") << "p-" << 1 << 3 << range(1, 3) << range(1, 4) << 1 << 0;
    QTest::newRow("position 3 removes 2 from the lengths") << "p+" << 3 << 3 << range(1, 3) << range(3, 4) << 1 << 0;
    QTest::newRow("length 2 removes position 3") << "l-" << 2 << 2 << range(1, 2) << range(2, 4) << 0 << 1;
    QTest::newRow("length 4 appends position 4") << "l+" << 2 << 4 << range(1, 4) << range(2, 4) << 0 << 1;
    QTest::newRow("length 4, then position 4") << "l+p+p+" << 4 << 4 << range(1, 4) << range(4, 4) << 2 << 1;
    QTest::newRow("position 1, then length 1") << "p-l-l-" << 1 << 1 << range(1, 1) << range(1, 4) << 1 << 2;
    QTest::newRow("back from 4 of 4 to 1 of 2") << "l+p+p+p-p-p-l-l-" << 1 << 2 << range(1, 2) << range(1, 4) << 5 << 3;
}

void TestSmallWidgets::daisyChainUserChoices()
{
    QFETCH(QString, moves);
    QFETCH(int, pos);
    QFETCH(int, length);
    QFETCH(QStringList, posItems);
    QFETCH(QStringList, lengthItems);
    QFETCH(int, posSignals);
    QFETCH(int, lengthSignals);

    DaisyChainWidget widget;
    widget.show();
    QSignalSpy posSpy(&widget, &DaisyChainWidget::daisyChainPosChanged);
    QSignalSpy lengthSpy(&widget, &DaisyChainWidget::daisyChainLengthChanged);
    choose(widget, moves);

    QCOMPARE(int(widget.daisyChainPos()), pos);
    QCOMPARE(int(widget.daisyChainLength()), length);
    QCOMPARE(items(widget.posCombo()), posItems);
    QCOMPARE(items(widget.lengthCombo()), lengthItems);
    // The other list keeps its selection.
    QCOMPARE(widget.posCombo()->currentText(), QString::number(pos));
    QCOMPARE(widget.lengthCombo()->currentText(), QString::number(length));
    QCOMPARE(posSpy.count(), posSignals);
    QCOMPARE(lengthSpy.count(), lengthSignals);
}

// Whatever the user chooses, the lists stay 1..n and p..4 with p and n shown.
void TestSmallWidgets::daisyChainNeverOffersPositionBeyondLength()
{
    DaisyChainWidget widget;
    widget.show();
    QRandomGenerator random(3);
    for (int i = 0; i < 400; ++i) {
        QComboBox *combo = random.bounded(2) ? widget.posCombo() : widget.lengthCombo();
        const int key = random.bounded(4);
        QTest::keyClick(combo, key == 0 ? Qt::Key_Up : key == 1 ? Qt::Key_Down : key == 2 ? Qt::Key_Home : Qt::Key_End);

        const int p = widget.daisyChainPos();
        const int n = widget.daisyChainLength();
        QVERIFY(1 <= p && p <= n && n <= 4);
        QCOMPARE(items(widget.posCombo()), range(1, n));
        QCOMPARE(items(widget.lengthCombo()), range(p, 4));
        QCOMPARE(widget.posCombo()->currentText(), QString::number(p));
        QCOMPARE(widget.lengthCombo()->currentText(), QString::number(n));
    }
}

void TestSmallWidgets::daisyChainPropertiesWaitForRefill()
{
    DaisyChainWidget widget;
    QSignalSpy posSpy(&widget, &DaisyChainWidget::daisyChainPosChanged);
    QSignalSpy lengthSpy(&widget, &DaisyChainWidget::daisyChainLengthChanged);

    QVERIFY(widget.setProperty("daisyChainLength", 4));
    QVERIFY(widget.setProperty("daisyChainPos", 3));
    QCOMPARE(int(widget.daisyChainPos()), 3);
    QCOMPARE(int(widget.daisyChainLength()), 4);
    QCOMPARE(items(widget.posCombo()), range(1, 3));
    QCOMPARE(widget.posCombo()->currentText(), QStringLiteral("2"));
    QCOMPARE(items(widget.lengthCombo()), range(2, 4));

    widget.refill();
    QCOMPARE(items(widget.posCombo()), range(1, 4));
    QCOMPARE(widget.posCombo()->currentText(), QStringLiteral("3"));
    QCOMPARE(items(widget.lengthCombo()), range(3, 4));
    QCOMPARE(widget.lengthCombo()->currentText(), QStringLiteral("4"));
    // Only user choices are announced.
    QCOMPARE(posSpy.count(), 0);
    QCOMPARE(lengthSpy.count(), 0);
}

void TestSmallWidgets::daisyChainRefill_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("posItems");
    QTest::addColumn<QString>("posShown");
    QTest::addColumn<QStringList>("lengthItems");
    QTest::addColumn<QString>("lengthShown");

    QTest::newRow("standalone, 1 of 1") << 1 << 1 << range(1, 1) << "1" << range(1, 4) << "1";
    QTest::newRow("4 of 4") << 4 << 4 << range(1, 4) << "4" << range(4, 4) << "4";
    // Values no user could choose: shown as far as the lists reach, never as
    // another value.
    QTest::newRow("position 0") << 0 << 2 << range(1, 2) << "" << range(0, 4) << "2";
    QTest::newRow("length 0") << 1 << 0 << QStringList() << "" << range(1, 4) << "";
    QTest::newRow("length 7") << 2 << 7 << range(1, 7) << "2" << range(2, 4) << "";
    QTest::newRow("position 5 of 7") << 5 << 7 << range(1, 7) << "5" << QStringList() << "";
}

void TestSmallWidgets::daisyChainRefill()
{
    QFETCH(int, pos);
    QFETCH(int, length);
    QFETCH(QStringList, posItems);
    QFETCH(QString, posShown);
    QFETCH(QStringList, lengthItems);
    QFETCH(QString, lengthShown);

    DaisyChainWidget widget;
    widget.setDaisyChainLength(static_cast<unsigned char>(length));
    widget.setDaisyChainPos(static_cast<unsigned char>(pos));
    widget.refill();
    QCOMPARE(items(widget.posCombo()), posItems);
    QCOMPARE(widget.posCombo()->currentText(), posShown);
    QCOMPARE(items(widget.lengthCombo()), lengthItems);
    QCOMPARE(widget.lengthCombo()->currentText(), lengthShown);

    // The lists still work from there: the user's next choices never leave
    // an item that contradicts the values.
    widget.show();
    for (const auto key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home}) {
        QTest::keyClick(widget.posCombo(), key);
        QTest::keyClick(widget.lengthCombo(), key);
        QVERIFY(widget.lengthCombo()->currentIndex() < 0
                || widget.lengthCombo()->currentText().toInt() == widget.daisyChainLength());
        QVERIFY(widget.posCombo()->currentIndex() < 0
                || widget.posCombo()->currentText().toInt() == widget.daisyChainPos());
        const QStringList lengths = items(widget.lengthCombo());
        QVERIFY(lengths.isEmpty() || lengths.last().toInt() <= 4);
    }
}

// Bound as the main window binds it: two mappers on the system row, the
// lists rebuilt after a design is shown, each choice submitted at once.
void TestSmallWidgets::daisyChainBindsToTheSystemElement()
{
    auto design = DesignLoader::loadDesign(QString::fromLatin1(UnassignedDesign)).model;
    QVERIFY(design);
    AppModel model;
    model.setRoot(design.get());
    QSignalSpy sysSpy(&model, &AppModel::elemChanged);

    DaisyChainWidget widget;
    QDataWidgetMapper posMapper;
    QDataWidgetMapper lengthMapper;
    for (QDataWidgetMapper *mapper : {&posMapper, &lengthMapper}) {
        mapper->setModel(&model);
        mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper->setRootIndex(model.index(0, 0));
    }
    posMapper.addMapping(&widget, AppModel::DaisyChainPosColumn, "daisyChainPos");
    lengthMapper.addMapping(&widget, AppModel::DaisyChainLengthColumn, "daisyChainLength");
    lengthMapper.setCurrentIndex(AppModel::SystemRow);
    posMapper.setCurrentIndex(AppModel::SystemRow);
    widget.refill();
    connect(&widget, &DaisyChainWidget::daisyChainPosChanged, &posMapper, &QDataWidgetMapper::submit);
    connect(&widget, &DaisyChainWidget::daisyChainLengthChanged, &lengthMapper, &QDataWidgetMapper::submit);

    // The built-in design is a standalone amplifier.
    QCOMPARE(items(widget.posCombo()), range(1, 1));
    QCOMPARE(items(widget.lengthCombo()), range(1, 4));
    QCOMPARE(widget.lengthCombo()->currentText(), QStringLiteral("1"));
    QCOMPARE(sysSpy.count(), 0);

    widget.show();
    choose(widget, "l+l+p+");
    ElemSystem *system = design->system();
    QCOMPARE(int(system->daisyChainLength()), 3);
    QCOMPARE(int(system->daisyChainPos()), 2);
    QCOMPARE(sysSpy.count(), 3);
    QCOMPARE(sysSpy.last().first().value<Elem *>(), system);
}

void TestSmallWidgets::muxChannelProperty_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("read");
    QTest::newRow("2 checks") << 2 << true << 2;
    QTest::newRow("1 unchecks") << 1 << false << 1;
    QTest::newRow("0 checks and reads 2") << 0 << true << 2;
}

void TestSmallWidgets::muxChannelProperty()
{
    QFETCH(int, written);
    QFETCH(bool, checked);
    QFETCH(int, read);

    MuxWidget mux;
    QCOMPARE(mux.metaObject()->className(), "MuxWidget");
    QCOMPARE(mux.text(), QStringLiteral("Hello"));
    mux.setChecked(!checked);
    QVERIFY(mux.setProperty("channel", written));
    QCOMPARE(mux.isChecked(), checked);
    QCOMPARE(mux.property("channel").toInt(), read);
}

// Bound as the main window binds the limiter bypass "SLIMBP": a click is
// submitted through the model into the selector's live channel.
void TestSmallWidgets::muxBindsToTheSelector()
{
    auto design = DesignLoader::loadDesign(QString::fromLatin1(UnassignedDesign)).model;
    QVERIFY(design);
    AppModel model;
    model.setRoot(design.get());
    QSignalSpy muxSpy(&model, &AppModel::elemChanged);

    const QModelIndex group = model.index(AppModel::Mux2WayRow, 0, model.index(0, 0));
    auto *muxes = dynamic_cast<ElemGroup *>(model.elemAt(group));
    QVERIFY(muxes);
    const int row = muxes->indexOfName(QStringLiteral("SLIMBP"));
    QVERIFY(row >= 0);
    auto *selector = dynamic_cast<ElemMux2Way *>(muxes->at(row));
    QVERIFY(selector);
    QCOMPARE(selector->channel(), 2);

    MuxWidget mux;
    mux.setText(QStringLiteral("Enable"));
    QDataWidgetMapper mapper;
    mapper.setModel(&model);
    mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper.setRootIndex(group);
    mapper.addMapping(&mux, AppModel::ParamColumn, "channel");
    mapper.setCurrentIndex(row);
    QVERIFY(mux.isChecked());
    connect(&mux, &MuxWidget::toggled, &mapper, &QDataWidgetMapper::submit);

    mux.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mux));
    // On the box itself, at the left.
    const QPoint box(6, mux.height() / 2);
    QTest::mouseClick(&mux, Qt::LeftButton, {}, box);
    QVERIFY(!mux.isChecked());
    QCOMPARE(selector->channel(), 1);
    QCOMPARE(muxSpy.count(), 1);
    QCOMPARE(muxSpy.last().first().value<Elem *>(), selector);

    QTest::mouseClick(&mux, Qt::LeftButton, {}, box);
    QCOMPARE(selector->channel(), 2);
    QCOMPARE(muxSpy.count(), 2);
}

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
