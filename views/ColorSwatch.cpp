#include "ColorSwatch.h"

#include <QColorDialog>

ColorSwatch::ColorSwatch(QWidget *parent) : ColorSwatch(parent, QColor(Qt::black))
{}

ColorSwatch::ColorSwatch(QWidget *parent, const QColor &initial) : QPushButton(parent), m_color(initial)
{
    setStyleSheet(styleSheetFor(m_color));
    connect(this, &QPushButton::clicked, this, &ColorSwatch::swatchClicked);
}

void ColorSwatch::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    setStyleSheet(styleSheetFor(m_color));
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
    setColor(chosen);
    emit colorChanged(m_color);
}
