#include "FocusOrder.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>
#include <QWidget>

#include <algorithm>

namespace {

// Widgets whose inner parts take focus on the widget's behalf.
bool isComposite(const QWidget *w)
{
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractItemView *>(w);
}

bool takesTab(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabledTo(w->window());
}

void layOut(QWidget *root)
{
    // A parent's layout places its children before their own layouts run.
    if (root->layout())
        root->layout()->activate();
    for (QWidget *child : root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        layOut(child);
}

// Direct child widgets in reading order: rows by vertical centre (a row takes
// what starts within half its first widget's height), each row left to right.
QList<QWidget *> readingOrder(QWidget *parent)
{
    QList<QWidget *> children;
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isHidden())
            children << child;
    std::stable_sort(children.begin(), children.end(),
                     [](QWidget *a, QWidget *b) { return a->geometry().center().y() < b->geometry().center().y(); });
    QList<QWidget *> ordered;
    for (int start = 0; start < children.size();) {
        const QRect first = children.at(start)->geometry();
        int end = start + 1;
        while (end < children.size()
               && children.at(end)->geometry().center().y() - first.center().y() <= first.height() / 2)
            ++end;
        QList<QWidget *> row = children.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(),
                         [](QWidget *a, QWidget *b) { return a->geometry().x() < b->geometry().x(); });
        ordered << row;
        start = end;
    }
    return ordered;
}

void collect(QWidget *w, QList<QWidget *> *chain);

void collectChildren(QWidget *parent, QList<QWidget *> *chain)
{
    if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
        for (int i = 0; i < tabs->count(); ++i)
            collect(tabs->widget(i), chain);
        return;
    }
    if (auto *box = qobject_cast<QToolBox *>(parent)) {
        for (int i = 0; i < box->count(); ++i)
            collect(box->widget(i), chain);
        return;
    }
    if (auto *stack = qobject_cast<QStackedWidget *>(parent)) {
        for (int i = 0; i < stack->count(); ++i)
            collect(stack->widget(i), chain);
        return;
    }
    if (auto *area = qobject_cast<QScrollArea *>(parent)) {
        if (area->widget())
            collect(area->widget(), chain);
        return;
    }
    for (QWidget *child : readingOrder(parent))
        collect(child, chain);
}

void collect(QWidget *w, QList<QWidget *> *chain)
{
    if (!w)
        return;
    if (takesTab(w) && !qobject_cast<QTabBar *>(w))
        chain->append(w);
    if (!isComposite(w))
        collectChildren(w, chain);
}

} // namespace

void FocusOrder::followLayout(QWidget *root)
{
    if (!root)
        return;
    layOut(root);
    QList<QWidget *> chain;
    collectChildren(root, &chain);
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}
