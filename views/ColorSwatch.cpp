#include "ColorSwatch.h"

#include <QColorDialog>

ColorSwatch::ColorSwatch(QWidget *parent, const QColor &initial) : QPushButton(parent), m_color(initial)
{
    setStyleSheet(styleSheetFor(m_color));
    connect(this, &QPushButton::clicked, this, &ColorSwatch::swatchClicked);
}

QString ColorSwatch::styleSheetFor(const QColor &color)
{
    return QStringLiteral(
               "border-image: url(:/qrc_resources/TransparentSwatch.png); height: 16;width: 16;"
               "background-color: rgb(%1,%2,%3);")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue());
}

void ColorSwatch::swatchClicked()
{
    const QColor chosen = QColorDialog::getColor(m_color);
    if (!chosen.isValid())
        return;
    m_color = chosen;
    setStyleSheet(styleSheetFor(m_color));
    emit colorChanged(m_color);
}
