#pragma once

#include <QApplication>
#include <QCursor>

// Shows the busy cursor for as long as it lives: wrap a blocking amplifier
// operation in one, and let it end before any message box of the outcome.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
