#include "AppStyle.h"

#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionToolBox>
#include <QWidget>

namespace AppStyle {

namespace {

// A group box: a 1 px frame with rounded corners starting below a margin
// that holds the title, the title in amber at the left, inside the margin.
constexpr int GroupMarginTop = 14;
constexpr int GroupBorder = 1;
constexpr int GroupRadius = 5;
constexpr int GroupPaddingTop = 8;
constexpr int GroupPaddingSide = 6;
constexpr int GroupPaddingBottom = 6;
constexpr int TitleLeft = 10;
constexpr int TitlePadding = 4;

const QColor GroupFrameColor(0x56, 0x62, 0x6e);
const QColor GroupTitleColor(0xf0, 0xb5, 0x3a);
const QColor TableGridColor(0x47, 0x51, 0x5b);

// Lit buttons (the mute panel): a dark gradient with a thin border and
// rounded corners, red when checked, an amber border under the mouse.
constexpr int LitRadius = 4;
constexpr int LitPaddingV = 4;
constexpr int LitPaddingH = 2;
const QColor LitTop(0x48, 0x52, 0x5d);
const QColor LitBottom(0x3a, 0x42, 0x4b);
const QColor LitBorder(0x22, 0x28, 0x2e);
const QColor LitHoverBorder(0xf0, 0xb5, 0x3a);
const QColor LitCheckedTop(0xe0, 0x49, 0x3a);
const QColor LitCheckedBottom(0xa9, 0x2c, 0x20);
const QColor LitCheckedBorder(0x6e, 0x1a, 0x12);

// Tool-box tabs: a gradient with a rounded border, the title at the left,
// amber when its page is shown.
constexpr int TabRadius = 4;
constexpr int TabPaddingLeft = 8;
const QColor TabTop(0x41, 0x4b, 0x56);
const QColor TabBottom(0x33, 0x3b, 0x44);
const QColor TabBorder(0x4b, 0x56, 0x62);
const QColor TabText(0xdf, 0xe4, 0xe9);
const QColor TabSelectedText(0xf0, 0xb5, 0x3a);
const QColor TabSelectedBorder(0x8a, 0x6a, 0x2a);

// The form marks a box whose push buttons are lit with the dynamic property
// "litButtons".
bool isLit(const QWidget *widget)
{
    const QWidget *box = widget ? widget->parentWidget() : nullptr;
    return box && box->property("litButtons").toBool();
}
bool inToolBox(const QWidget *widget)
{
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w->inherits("QToolBox"))
            return true;
    }
    return false;
}

// A filled rounded rectangle with a 1 px border, as the style-sheet engine
// draws it: the border's centre line half a pixel inside the rectangle.
void drawRoundedPanel(QPainter *painter, const QRect &rect, int radius, const QColor &top, const QColor &bottom,
                      const QColor &border)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient gradient(QPointF(rect.left(), rect.top()), QPointF(rect.left(), rect.top() + rect.height()));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    const QRectF outline = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(border, 1));
    painter->setBrush(gradient);
    painter->drawRoundedRect(outline, radius, radius);
    painter->restore();
}

class InstrumentStyle : public QProxyStyle
{
public:
    explicit InstrumentStyle(QStyle *base) : QProxyStyle(base) {}

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                         const QWidget *widget) const override
    {
        if (cc == CC_GroupBox) {
            if (const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(opt)) {
                if (!(box->subControls & SC_GroupBoxCheckBox)) {
                    switch (sc) {
                    case SC_GroupBoxFrame:
                        return frameRect(opt->rect);
                    case SC_GroupBoxContents:
                        return frameRect(opt->rect).adjusted(
                            GroupBorder + GroupPaddingSide, GroupBorder + GroupPaddingTop,
                            -(GroupBorder + GroupPaddingSide), -(GroupBorder + GroupPaddingBottom));
                    case SC_GroupBoxLabel:
                        return labelRect(box);
                    default:
                        break;
                    }
                }
            }
        }
        return QProxyStyle::subControlRect(cc, opt, sc, widget);
    }

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(opt);
        if (cc != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
            QProxyStyle::drawComplexControl(cc, opt, painter, widget);
            return;
        }
        const bool hasTitle = !box->text.isEmpty();
        const QRect label = labelRect(box);
        painter->save();
        if (hasTitle) {
            // The frame line stops either side of the title.
            const QRect title = label.adjusted(-TitlePadding, 0, TitlePadding, 0);
            painter->setClipRegion(QRegion(opt->rect) - title);
        }
        drawFrame(painter, frameRect(opt->rect));
        painter->restore();
        if (hasTitle) {
            QPalette palette = box->palette;
            palette.setColor(QPalette::WindowText, GroupTitleColor);
            drawItemText(painter, label, Qt::AlignCenter | Qt::TextShowMnemonic, palette, box->state & State_Enabled,
                         box->text, QPalette::WindowText);
        }
    }

    void drawControl(ControlElement element, const QStyleOption *opt, QPainter *painter,
                     const QWidget *widget) const override
    {
        switch (element) {
        case CE_PushButton: {
            if (isLit(widget)) {
                if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(opt)) {
                    drawLitButton(button, painter);
                    return;
                }
            }
            break;
        }
        case CE_ToolBoxTabShape: {
            const bool selected = opt->state & State_Selected;
            drawRoundedPanel(painter, opt->rect, TabRadius, TabTop, TabBottom,
                             selected ? TabSelectedBorder : TabBorder);
            return;
        }
        case CE_ToolBoxTabLabel:
            if (const auto *tab = qstyleoption_cast<const QStyleOptionToolBox *>(opt)) {
                const QColor color = (opt->state & State_Selected) ? TabSelectedText : TabText;
                QPalette palette = tab->palette;
                palette.setColor(QPalette::ButtonText, color);
                // Inside the border and padding, the title keeps the toolkit's
                // own margins: 4 px before, 8 px and the 30 px of the tab's
                // contents margin after.
                const QRect textRect = opt->rect.adjusted(1 + TabPaddingLeft + 4, 1, -1 - 30 - 8, -1);
                const QString text = tab->fontMetrics.elidedText(tab->text, Qt::ElideRight, textRect.width(),
                                                                 Qt::TextShowMnemonic);
                drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette,
                             opt->state & State_Enabled, text, QPalette::ButtonText);
                return;
            }
            break;
        default:
            break;
        }
        QProxyStyle::drawControl(element, opt, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *opt, const QSize &contents,
                           const QWidget *widget) const override
    {
        if (type == CT_PushButton && isLit(widget))
            return contents + QSize(2 * (1 + LitPaddingH), 2 * (1 + LitPaddingV));
        // The curve panels' spin boxes are a pixel smaller each way, so that
        // four rows of them fit a panel without a scroll bar.
        if (type == CT_SpinBox && inToolBox(widget))
            return QProxyStyle::sizeFromContents(type, opt, contents, widget) - QSize(1, 1);
        return QProxyStyle::sizeFromContents(type, opt, contents, widget);
    }

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        // Lit buttons change their border under the mouse.
        if (isLit(widget))
            widget->setAttribute(Qt::WA_Hover, true);
    }

    int styleHint(StyleHint hint, const QStyleOption *opt, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Table_GridLineColor)
            return int(TableGridColor.rgba());
        return QProxyStyle::styleHint(hint, opt, widget, returnData);
    }

private:
    void drawLitButton(const QStyleOptionButton *button, QPainter *painter) const
    {
        const bool checked = button->state & State_On;
        const QColor border = checked ? LitCheckedBorder
                                      : ((button->state & State_MouseOver) ? LitHoverBorder : LitBorder);
        drawRoundedPanel(painter, button->rect, LitRadius, checked ? LitCheckedTop : LitTop,
                         checked ? LitCheckedBottom : LitBottom, border);
        QPalette palette = button->palette;
        if (checked)
            palette.setColor(QPalette::ButtonText, Qt::white);
        const QRect contents = button->rect.adjusted(1 + LitPaddingH, 1 + LitPaddingV, -(1 + LitPaddingH),
                                                     -(1 + LitPaddingV));
        painter->save();
        painter->setClipRect(contents);
        drawItemText(painter, contents, Qt::AlignCenter | Qt::TextShowMnemonic, palette, button->state & State_Enabled,
                     button->text, QPalette::ButtonText);
        painter->restore();
    }

    static QRect frameRect(const QRect &rect) { return rect.adjusted(0, GroupMarginTop, 0, 0); }

    static QRect labelRect(const QStyleOptionGroupBox *box)
    {
        // Room for the text and a trailing space; the text is centred in it.
        const int width = box->fontMetrics.size(Qt::TextShowMnemonic, box->text + QLatin1Char(' ')).width();
        return QRect(box->rect.left() + TitleLeft + TitlePadding, box->rect.top(), width, box->fontMetrics.height());
    }

    // The 1 px border: straight edges between the corners and quarter arcs
    // of the corner radius, without antialiasing.
    static void drawFrame(QPainter *painter, const QRect &r)
    {
        const int d = 2 * GroupRadius;
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(QRect(r.left() + GroupRadius, r.top(), r.width() - d, 1), GroupFrameColor);
        painter->fillRect(QRect(r.left() + GroupRadius, r.bottom(), r.width() - d, 1), GroupFrameColor);
        painter->fillRect(QRect(r.left(), r.top() + GroupRadius, 1, r.height() - d), GroupFrameColor);
        painter->fillRect(QRect(r.right(), r.top() + GroupRadius, 1, r.height() - d), GroupFrameColor);
        painter->setPen(QPen(GroupFrameColor, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawArc(QRect(r.left(), r.top(), d, d), 90 * 16, 90 * 16);
        painter->drawArc(QRect(r.right() - d, r.top(), d, d), 0, 90 * 16);
        painter->drawArc(QRect(r.left(), r.bottom() - d, d, d), 180 * 16, 90 * 16);
        painter->drawArc(QRect(r.right() - d, r.bottom() - d, d, d), 270 * 16, 90 * 16);
    }
};

} // namespace

void apply(QApplication &app)
{
    app.setStyle(new InstrumentStyle(QStyleFactory::create(QStringLiteral("Fusion"))));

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
}

} // namespace AppStyle
