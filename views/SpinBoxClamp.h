#pragma once

#include <QObject>

class QAbstractSpinBox;
class QWidget;

// Makes a number typed beyond a spin box's range become the nearest limit.
// Left alone, a spin box refuses the keystroke that takes its text out of
// range, so "30" typed into a box of -24..24 stays "3" and "1000" typed into
// a box of 0..100 stays "100" with the last digit silently dropped. The
// filter sees the keystroke first: when the text it would make can only get
// further out of range with more typing, the text becomes the limit instead
// and is committed as usual (Enter or leaving the box). A number still short
// of the minimum (a "5" on the way to "50" in a 20..200 box) is left to the
// box. Text pasted (Ctrl+V, the editor's context menu) or dropped into the
// box is treated the same: the box refuses it, and right after that the
// editor shows the limit instead.
class SpinBoxClamp : public QObject
{
    Q_OBJECT

public:
    // Installs one shared filter on every spin box below root (root included).
    static void installOn(QWidget *root);
    // Installs the shared filter on one spin box, e.g. an item editor.
    static void install(QAbstractSpinBox *box);

    // The value the text would stand for once clamped, for a box of
    // [minimum, maximum]: set when the number in the text lies beyond the
    // range on the side that more digits cannot bring back.
    static bool clampedValue(double number, double minimum, double maximum, double *limit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SpinBoxClamp(QObject *parent) : QObject(parent) {}
    static SpinBoxClamp *instance();
    // The editor's text as the limit, when text beyond the range can only
    // get further out with more digits; *cursor: after the number.
    static bool clampedText(QAbstractSpinBox *box, const QString &text, QString *shown, int *cursor);
    // The box's editor refused an edit that was not typed (sender()).
    void editRefused();
};
