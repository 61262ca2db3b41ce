#include "AppStyle.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

namespace AppStyle {

namespace {

const char *const StyleSheet = R"(
QGroupBox {
    border: 1px solid #56626e;
    border-radius: 5px;
    margin-top: 14px;
    padding: 8px 6px 6px 6px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0 4px;
    color: #f0b53a;
}
QToolBox::tab {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #414b56, stop:1 #333b44);
    border: 1px solid #4b5662;
    border-radius: 4px;
    color: #dfe4e9;
    padding-left: 8px;
}
QToolBox::tab:selected {
    color: #f0b53a;
    border-color: #8a6a2a;
}
#statusButton {
    border: 1px solid #14181c;
    border-radius: 4px;
    padding: 3px 12px;
    font-weight: bold;
}
#muteGroupBox QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #48525d, stop:1 #3a424b);
    border: 1px solid #22282e;
    border-radius: 4px;
    padding: 4px 2px;
}
#muteGroupBox QPushButton:hover {
    border-color: #f0b53a;
}
#muteGroupBox QPushButton:checked {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e0493a, stop:1 #a92c20);
    border-color: #6e1a12;
    color: #ffffff;
}
QTableView {
    gridline-color: #47515b;
}
QToolBar {
    spacing: 3px;
    padding: 2px 4px;
}
)";

} // namespace

void apply(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    const QColor window(0x2b, 0x31, 0x38);
    const QColor base(0x1e, 0x23, 0x29);
    const QColor text(0xe3, 0xe7, 0xeb);
    const QColor disabledText(0x79, 0x83, 0x8d);
    const QColor button(0x38, 0x40, 0x49);
    const QColor highlight(0x2f, 0x7f, 0xd1);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x25, 0x2b, 0x32));
    palette.setColor(QPalette::ToolTipBase, QColor(0xf6, 0xf1, 0xdc));
    palette.setColor(QPalette::ToolTipText, QColor(0x1e, 0x23, 0x29));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xff, 0x5a, 0x4a));
    palette.setColor(QPalette::Light, QColor(0x4e, 0x58, 0x63));
    palette.setColor(QPalette::Midlight, QColor(0x42, 0x4b, 0x55));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x37, 0x3e));
    palette.setColor(QPalette::Dark, QColor(0x1a, 0x1e, 0x23));
    palette.setColor(QPalette::Shadow, QColor(0x10, 0x13, 0x16));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xb2, 0xf0));
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x52, 0x5a));
    app.setPalette(palette);

    app.setStyleSheet(QLatin1String(StyleSheet));
}

} // namespace AppStyle
