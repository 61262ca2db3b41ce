#include "PlotCommand.h"

#include "ExitStatus.h"

#include "AppStyle.h"
#include "CurveFileParser.h"
#include "DesignSession.h"
#include "ElemModel.h"
#include "Messages.h"
#include "PlotCurves.h"
#include "PlotWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTextDocumentFragment>
#include <qwt_plot_renderer.h>

#include <cerrno>
#include <cstring>

namespace {

struct CurveFile {
    PlotCurves::CurveKind kind;
    QString path;
    PlotCurves::Channel channel;
};

struct Options {
    QString design;
    QString output;
    QStringList eqCurves{QStringLiteral("sub")};
    QVector<CurveFile> curves;
    QSize size;
};

// sub, left, right, full; -1 for anything else.
int channelOf(const QString &arg)
{
    static const QStringList names = {QStringLiteral("sub"), QStringLiteral("left"), QStringLiteral("right"),
                                      QStringLiteral("full")};
    return names.indexOf(arg);
}

bool parseOptions(const QStringList &args, Options *o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("-o") && hasValue) {
            o->output = args.at(++i);
        } else if (a == QLatin1String("--curves") && hasValue) {
            o->eqCurves = args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &c : qAsConst(o->eqCurves)) {
                if (c != QLatin1String("sub") && c != QLatin1String("left") && c != QLatin1String("right"))
                    return false;
            }
        } else if ((a == QLatin1String("--target") || a == QLatin1String("--measured")) && hasValue) {
            o->curves.append(
                {a == QLatin1String("--target") ? PlotCurves::CurveKind::Target : PlotCurves::CurveKind::Measured,
                 args.at(++i), PlotCurves::Sub});
        } else if (a == QLatin1String("--channel") && hasValue && !o->curves.isEmpty()) {
            const int channel = channelOf(args.at(++i));
            if (channel < 0)
                return false;
            o->curves.last().channel = PlotCurves::Channel(channel);
        } else if (a == QLatin1String("--size") && hasValue) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$")).match(args.at(++i));
            if (!m.hasMatch())
                return false;
            o->size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            if (o->size.width() < 10 || o->size.height() < 10 || o->size.width() > 10000 || o->size.height() > 10000)
                return false;
        } else if (!a.startsWith(QLatin1Char('-')) && o->design.isEmpty()) {
            o->design = a;
        } else {
            return false;
        }
    }
    return !o->design.isEmpty() && !o->output.isEmpty();
}

QString plainText(const QString &message)
{
    if (!message.contains(QLatin1Char('<')))
        return message;
    // The rich-text messages put each piece in its own block.
    return QTextDocumentFragment::fromHtml(message).toPlainText().trimmed();
}

// The picture as PNG or SVG bytes, made in memory; empty when it cannot be made.
QByteArray picture(PlotWidget *plot, bool svg, const QSize &size)
{
    QwtPlotRenderer renderer;
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&bytes);
        generator.setSize(size);
        generator.setViewBox(rect);
        generator.setTitle(QStringLiteral("Tamsu Quelmor response plot"));
        QPainter painter;
        if (!painter.begin(&generator))
            return QByteArray();
        renderer.render(plot, &painter, rect);
        if (!painter.end())
            return QByteArray();
        return bytes.data();
    }
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return QByteArray();
    image.fill(plot->palette().color(plot->backgroundRole()));
    QPainter painter(&image);
    renderer.render(plot, &painter, rect);
    painter.end();
    return image.save(&bytes, "PNG") ? bytes.data() : QByteArray();
}

// Writes the picture through a temporary file beside OUT that replaces it only
// once complete: a failed export leaves no partial file, and an existing OUT
// as it was. On failure `error` names the cause.
bool render(PlotWidget *plot, const QString &path, const QSize &size, QString *error)
{
    const QByteArray bytes = picture(plot, path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive), size);
    if (bytes.isEmpty()) {
        *error = QStringLiteral("ERROR! The picture could not be made.");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("ERROR! Could not open file for writing: %1").arg(file.errorString());
        return false;
    }
    // A write that fails on the way (a full disk, a size limit) fails the commit.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        // The system's word for it (a full disk, a file too large) says more
        // than the device's.
        const QString cause = errno ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
        *error = QStringLiteral("ERROR! Could not write %1: %2").arg(path, cause);
        return false;
    }
    return true;
}

} // namespace

int plotCommand(const QStringList &args, FILE *, FILE *err)
{
    Options o;
    if (!parseOptions(args, &o)) {
        std::fputs(
            "usage: tamsu-cli plot FILE -o OUT.png|OUT.svg [--curves sub,left,right] "
            "[--target F [--channel sub|left|right|full]]... [--measured F [--channel ...]]... [--size WxH]\n",
            err);
        return ExitUsage;
    }
    const bool svg = o.output.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    if (!svg && !o.output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        std::fputs("ERROR: The output file must end in .png or .svg.\n", err);
        return ExitFailure;
    }

    // The window's own look, so that the picture is what the installer sees.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        AppStyle::apply(*app);

    auto fail = [err](const QString &message) {
        std::fprintf(err, "%s\n", plainText(message).toLocal8Bit().constData());
        return ExitFailure;
    };

    // The design as "Load From Disk" reads it, without an amplifier.
    DesignSession session(false);
    const DesignSession::Result loaded = session.loadFile(o.design);
    if (!loaded.ok)
        return fail(loaded.messages.value(0));

    // The plot as the window composes it after the load, with the EQ curves
    // asked for and no others.
    PlotWidget plot;
    plot.resize(PlotWidget::WindowSize);
    PlotCurves curves(&plot);
    QObject::connect(&curves, &PlotCurves::curveChanged, &plot, &PlotWidget::updateAllCurves);
    curves.showDesign(*session.design(), false, PlotCurves::RebuildAllCurves);
    curves.refreshAndScale();
    const char *const eqNames[PlotCurves::EqCurveCount] = {"sub", "left", "right"};
    for (int ch = 0; ch < PlotCurves::EqCurveCount; ++ch)
        curves.setEqVisible(PlotCurves::Channel(ch), o.eqCurves.contains(QLatin1String(eqNames[ch])));

    // Curve files imported as the window's dialog imports them.
    for (const CurveFile &c : qAsConst(o.curves)) {
        QFile file(c.path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QLatin1String(Messages::ErrorOpeningFile));
        CurveFileParser parser;
        const CurveFileParser::ReadResult result = parser.read(file);
        if (result == CurveFileParser::ReadResult::ReadError)
            return fail(QLatin1String(Messages::ErrorOpeningFile));
        if (result == CurveFileParser::ReadResult::Refused)
            return fail(parser.errorText());
        curves.importCurve(c.kind, c.channel, parser.frequencies().constData(), parser.levels().constData(),
                           parser.pointCount());
        curves.refreshAndScale();
    }

    const QSize size = o.size.isValid() ? o.size : PlotWidget::WindowSize;
    QString error;
    if (!render(&plot, o.output, size, &error))
        return fail(error);
    return ExitOk;
}
