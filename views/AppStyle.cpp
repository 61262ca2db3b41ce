#include "AppStyle.h"

#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>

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

    int styleHint(StyleHint hint, const QStyleOption *opt, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Table_GridLineColor)
            return int(TableGridColor.rgba());
        return QProxyStyle::styleHint(hint, opt, widget, returnData);
    }

private:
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
