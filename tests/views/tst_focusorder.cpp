#include "FocusOrder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

// The Tab order follows the layout whatever order the widgets were made in.
class TestFocusOrder : public QObject
{
    Q_OBJECT

private slots:
    void followsTheLayout();
};

namespace {

// A grid of line edits named by their place, made from the bottom right up.
QGroupBox *gridBox(const QString &prefix, int rows, int columns)
{
    auto *box = new QGroupBox(prefix);
    auto *grid = new QGridLayout(box);
    for (int r = rows - 1; r >= 0; --r)
        for (int c = columns - 1; c >= 0; --c) {
            auto *edit = new QLineEdit(box);
            edit->setObjectName(QStringLiteral("%1%2%3").arg(prefix).arg(r).arg(c));
            grid->addWidget(edit, r, c);
        }
    return box;
}

QStringList tabChain(QWidget *from, int steps)
{
    QStringList names;
    QWidget *w = from;
    for (int i = 0; i < steps && w; ++i) {
        names << w->objectName();
        w = w->nextInFocusChain();
        // Skip what does not take Tab: the tab bar, containers, pages.
        while (w && w != from && ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->objectName().isEmpty()))
            w = w->nextInFocusChain();
    }
    return names;
}

} // namespace

void TestFocusOrder::followsTheLayout()
{
    QWidget form;
    auto *column = new QVBoxLayout(&form);
    auto *tabs = new QTabWidget(&form);
    column->addWidget(tabs);

    // Page one: two boxes side by side, the right one made first.
    auto *page1 = new QWidget;
    auto *sideBySide = new QHBoxLayout(page1);
    QGroupBox *right = gridBox("r", 2, 1);
    QGroupBox *left = gridBox("l", 2, 2);
    sideBySide->addWidget(left);
    sideBySide->addWidget(right);
    // Page two, never shown: its geometry is only known once laid out.
    auto *page2 = new QWidget;
    auto *below = new QVBoxLayout(page2);
    auto *spin = new QSpinBox(page2);
    spin->setObjectName("spin");
    auto *top = new QLineEdit(page2);
    top->setObjectName("top");
    below->addWidget(top);
    below->addWidget(spin);
    tabs->addTab(page1, "one");
    tabs->addTab(page2, "two");

    form.resize(400, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    FocusOrder::followLayout(&form);

    QCOMPARE(tabChain(form.findChild<QWidget *>("l00"), 8),
             (QStringList{"l00", "l01", "l10", "l11", "r00", "r10", "top", "spin"}));
}

QTEST_MAIN(TestFocusOrder)
#include "tst_focusorder.moc"
