#pragma once

#include <QColor>
#include <QPushButton>

// A small button showing a curve colour. Clicking it opens the standard
// colour dialog; a confirmed choice becomes the swatch's colour and is
// announced with colorChanged(), a cancelled dialog changes nothing.
//
// The form sets each swatch's initial colour through the property "color";
// setting it shows the colour without announcing it.
class ColorSwatch : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    // Black until a colour is set.
    explicit ColorSwatch(QWidget *parent = nullptr);
    ColorSwatch(QWidget *parent, const QColor &initial);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // The swatch's style sheet for a colour ("... background-color: rgb(r,g,b);").
    static QString styleSheetFor(const QColor &color);

signals:
    void colorChanged(QColor color);

public slots:
    void swatchClicked();

private:
    QColor m_color;
};
