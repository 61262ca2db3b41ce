#include "SpinBoxClamp.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

namespace {

struct BoxShape {
    double minimum = 0.0;
    double maximum = 0.0;
    QString prefix;
    QString suffix;
    int decimals = 0;
};

bool shapeOf(const QAbstractSpinBox *box, BoxShape *shape)
{
    if (const auto *d = qobject_cast<const QDoubleSpinBox *>(box)) {
        *shape = {d->minimum(), d->maximum(), d->prefix(), d->suffix(), d->decimals()};
        return true;
    }
    if (const auto *i = qobject_cast<const QSpinBox *>(box)) {
        if (i->displayIntegerBase() != 10)
            return false;
        *shape = {double(i->minimum()), double(i->maximum()), i->prefix(), i->suffix(), 0};
        return true;
    }
    return false;
}

// The editor's text once the typed text replaces the selection or goes in at the cursor.
QString textAfterTyping(const QLineEdit *edit, const QString &typed, int *cursorAfter)
{
    QString text = edit->text();
    int at = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        at = edit->selectionStart();
        text.remove(at, edit->selectedText().size());
    }
    text.insert(at, typed);
    *cursorAfter = at + typed.size();
    return text;
}

QString numberPart(QString text, const BoxShape &shape)
{
    if (!shape.prefix.isEmpty() && text.startsWith(shape.prefix))
        text.remove(0, shape.prefix.size());
    if (!shape.suffix.isEmpty() && text.endsWith(shape.suffix))
        text.chop(shape.suffix.size());
    return text.trimmed();
}

} // namespace

SpinBoxClamp *SpinBoxClamp::instance()
{
    static SpinBoxClamp *shared = nullptr;
    if (!shared)
        shared = new SpinBoxClamp(QCoreApplication::instance());
    return shared;
}

void SpinBoxClamp::install(QAbstractSpinBox *box)
{
    if (!box)
        return;
    box->installEventFilter(instance());
    if (QLineEdit *edit = box->findChild<QLineEdit *>())
        connect(edit, &QLineEdit::inputRejected, instance(), &SpinBoxClamp::editRefused, Qt::UniqueConnection);
}

void SpinBoxClamp::installOn(QWidget *root)
{
    if (!root)
        return;
    if (auto *box = qobject_cast<QAbstractSpinBox *>(root))
        install(box);
    for (QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>())
        install(box);
}

bool SpinBoxClamp::clampedValue(double number, double minimum, double maximum, double *limit)
{
    // More digits only move a number further from zero: above a positive
    // maximum, or below a negative minimum, it cannot come back.
    if (number > maximum && number > 0.0) {
        *limit = maximum;
        return true;
    }
    if (number < minimum && number < 0.0) {
        *limit = minimum;
        return true;
    }
    return false;
}

bool SpinBoxClamp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *box = qobject_cast<QAbstractSpinBox *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString typed = key->text();
    if (!box || box->isReadOnly() || typed.isEmpty() || !typed.at(0).isPrint()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    QLineEdit *edit = box->findChild<QLineEdit *>();
    if (!edit)
        return false;

    int cursor = 0;
    QString shown;
    if (!clampedText(box, textAfterTyping(edit, typed, &cursor), &shown, &cursor))
        return false;
    // The editor shows the limit as the box would show it; committing it
    // (Enter, leaving the box) goes through the box's own path, so a box
    // without keyboard tracking still writes once, on commit.
    edit->setText(shown);
    edit->setCursorPosition(cursor);
    return true;
}

bool SpinBoxClamp::clampedText(QAbstractSpinBox *box, const QString &text, QString *shown, int *cursor)
{
    BoxShape shape;
    if (!shapeOf(box, &shape))
        return false;
    const QString number = numberPart(text, shape);
    bool ok = false;
    double value = box->locale().toDouble(number, &ok);
    if (!ok)
        value = QLocale::c().toDouble(number, &ok);
    double limit = 0.0;
    if (!ok || !clampedValue(value, shape.minimum, shape.maximum, &limit))
        return false;
    QString digits = box->locale().toString(limit, 'f', shape.decimals);
    digits.remove(box->locale().groupSeparator());
    *shown = shape.prefix + digits + shape.suffix;
    *cursor = int(shape.prefix.size() + digits.size());
    return true;
}

void SpinBoxClamp::editRefused()
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    auto *box = edit ? qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) : nullptr;
    if (!box || box->isReadOnly())
        return;
    // While it says so, the editor still holds the text it refuses (a paste
    // or a drop: typing was seen by the filter first); it takes its last
    // text back just after. The limit goes in once that is done.
    QString shown;
    int cursor = 0;
    if (!clampedText(box, edit->text(), &shown, &cursor))
        return;
    QPointer<QLineEdit> target(edit);
    QMetaObject::invokeMethod(
        edit,
        [target, shown, cursor] {
            if (!target)
                return;
            target->setText(shown);
            target->setCursorPosition(cursor);
        },
        Qt::QueuedConnection);
}
