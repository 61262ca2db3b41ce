#pragma once

// The rows of the main window's curve pages (EQ, target, measured and
// difference curves) are built when the tool box first shows one of them.
// Tests that reach those rows open the pages first, as a user does.

#include <QToolBox>
#include <QWidget>

inline void openCurvePages(QWidget *window)
{
    auto *toolBox = window->findChild<QToolBox *>(QStringLiteral("toolBox"));
    if (!toolBox)
        return;
    const int shown = toolBox->currentIndex();
    for (int i = 0; i < toolBox->count(); ++i)
        toolBox->setCurrentIndex(i);
    toolBox->setCurrentIndex(shown);
}
