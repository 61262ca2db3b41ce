#include "SpinBoxClamp.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// A number typed beyond a spin box's range becomes the nearest limit instead
// of losing its last digit; numbers in range, and numbers that more digits
// could still bring into range, are left to the box.
class TestSpinBoxClamp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void typedText_data();
    void typedText();
    void noWriteBeforeCommit();
    void pastedText_data();
    void pastedText();
    void limitFromNumber_data();
    void limitFromNumber();
};

void TestSpinBoxClamp::typedText_data()
{
    QTest::addColumn<bool>("integer");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("committed");

    QTest::newRow("30 in a +-24 dB box") << false << -24.0 << 24.0 << " dB" << 0.0 << "30" << 24.0;
    QTest::newRow("-30 in a +-24 dB box") << false << -24.0 << 24.0 << " dB" << 0.0 << "-30" << -24.0;
    QTest::newRow("1000 in a 0..551 cm box") << false << 0.0 << 551.0 << " cm" << 10.0 << "1000" << 551.0;
    QTest::newRow("fraction above the maximum") << false << -24.0 << 24.0 << " dB" << 0.0 << "24.5" << 24.0;
    QTest::newRow("in range untouched") << false << -24.0 << 24.0 << " dB" << 0.0 << "12.5" << 12.5;
    QTest::newRow("integer box above") << true << 50.0 << 200.0 << " Hz" << 80.0 << "1000" << 200.0;
    QTest::newRow("integer box in range") << true << 50.0 << 200.0 << " Hz" << 80.0 << "120" << 120.0;
    // "3" could still become "30": the box keeps its own handling.
    QTest::newRow("short of the minimum is left") << true << 20.0 << 200.0 << "" << 80.0 << "30" << 30.0;
    QTest::newRow("no suffix, negative range") << true << -100.0 << -10.0 << "" << -20.0 << "-500" << -100.0;
}

void TestSpinBoxClamp::typedText()
{
    QFETCH(bool, integer);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QString, suffix);
    QFETCH(double, start);
    QFETCH(QString, typed);
    QFETCH(double, committed);

    std::unique_ptr<QAbstractSpinBox> box;
    if (integer) {
        auto *i = new QSpinBox;
        i->setRange(int(minimum), int(maximum));
        i->setSuffix(suffix);
        i->setValue(int(start));
        box.reset(i);
    } else {
        auto *d = new QDoubleSpinBox;
        d->setDecimals(1);
        d->setRange(minimum, maximum);
        d->setSuffix(suffix);
        d->setValue(start);
        box.reset(d);
    }
    box->setKeyboardTracking(false);
    SpinBoxClamp::install(box.get());
    box->show();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box.get(), typed);
    QTest::keyClick(box.get(), Qt::Key_Return);

    const double value = integer ? double(static_cast<QSpinBox *>(box.get())->value())
                                 : static_cast<QDoubleSpinBox *>(box.get())->value();
    QCOMPARE(value, committed);
    QVERIFY(box->text().endsWith(suffix));
}

void TestSpinBoxClamp::noWriteBeforeCommit()
{
    // A box without keyboard tracking writes once, on Enter, also when its
    // text was clamped.
    QDoubleSpinBox box;
    box.setRange(-24.0, 24.0);
    box.setDecimals(1);
    box.setKeyboardTracking(false);
    SpinBoxClamp::installOn(&box);
    box.show();
    QSignalSpy changed(&box, qOverload<double>(&QDoubleSpinBox::valueChanged));
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, "30");
    QCOMPARE(changed.count(), 0);
    QCOMPARE(box.value(), 0.0);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toDouble(), 24.0);
}

void TestSpinBoxClamp::pastedText_data()
{
    QTest::addColumn<bool>("keys"); // Ctrl+V on the box, or the editor's paste() (its context menu)
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("cursor"); // where the text goes in; -1: over the whole number
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<double>("committed");

    for (const bool keys : {true, false}) {
        const char *way = keys ? "Ctrl+V" : "paste()";
        QTest::addRow("%s: 30 over a +-24 dB box", way) << keys << -24.0 << 24.0 << 0.0 << -1 << "30" << 24.0;
        QTest::addRow("%s: -30 over a +-24 dB box", way) << keys << -24.0 << 24.0 << 0.0 << -1 << "-30" << -24.0;
        // "100" with a "0" pasted after it: the box would refuse it and keep 100.
        QTest::addRow("%s: a digit after 100 in a 0..551 box", way)
            << keys << 0.0 << 551.0 << 100.0 << 3 << "0" << 551.0;
        QTest::addRow("%s: in range", way) << keys << -24.0 << 24.0 << 0.0 << -1 << "12.5" << 12.5;
        QTest::addRow("%s: not a number", way) << keys << -24.0 << 24.0 << 6.0 << -1 << "loud" << 6.0;
    }
}

// Pasted text is clamped like typed text, by either way of pasting.
void TestSpinBoxClamp::pastedText()
{
    QFETCH(bool, keys);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, start);
    QFETCH(int, cursor);
    QFETCH(QString, clipboard);
    QFETCH(double, committed);

    QDoubleSpinBox box;
    box.setDecimals(1);
    box.setRange(minimum, maximum);
    box.setSuffix(QStringLiteral(" dB"));
    box.setValue(start);
    box.setKeyboardTracking(false);
    SpinBoxClamp::install(&box);
    box.show();
    box.setFocus();
    QLineEdit *edit = box.findChild<QLineEdit *>();
    QVERIFY(edit);
    if (cursor < 0) {
        box.selectAll();
    } else {
        edit->deselect();
        edit->setCursorPosition(cursor);
    }
    QGuiApplication::clipboard()->setText(clipboard);
    if (keys)
        QTest::keySequence(&box, QKeySequence::Paste);
    else
        edit->paste();
    // The box refuses the text first; the limit follows in the event loop.
    QCoreApplication::processEvents();
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), committed);
}

void TestSpinBoxClamp::limitFromNumber_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<bool>("clamped");
    QTest::addColumn<double>("limit");

    QTest::newRow("above a positive maximum") << 30.0 << -24.0 << 24.0 << true << 24.0;
    QTest::newRow("below a negative minimum") << -30.0 << -24.0 << 24.0 << true << -24.0;
    QTest::newRow("inside") << 3.0 << -24.0 << 24.0 << false << 0.0;
    QTest::newRow("on the maximum") << 24.0 << -24.0 << 24.0 << false << 0.0;
    QTest::newRow("below a positive minimum, can grow") << 5.0 << 20.0 << 200.0 << false << 0.0;
    QTest::newRow("above a negative maximum, can grow") << -5.0 << -100.0 << -10.0 << false << 0.0;
}

void TestSpinBoxClamp::limitFromNumber()
{
    QFETCH(double, number);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(bool, clamped);
    QFETCH(double, limit);
    double got = 0.0;
    QCOMPARE(SpinBoxClamp::clampedValue(number, minimum, maximum, &got), clamped);
    if (clamped)
        QCOMPARE(got, limit);
}

QTEST_MAIN(TestSpinBoxClamp)
#include "tst_spinboxclamp.moc"
