#include "AutoEqCommand.h"

#include "ExitStatus.h"

#include "AutoEqWorkflow.h"
#include "CurveFileParser.h"
#include "DesignSession.h"
#include "ElemModel.h"
#include "Messages.h"

#include <QFile>

#include <cmath>
#include <map>

namespace {

const char *const Usage =
    "usage: tamsu-cli autoeq DESIGN --bank SUEQ|LUEQ|RUEQ --measured FILE --target FILE "
    "[--from HZ] [--to HZ] [--max-boost DB] [--stages N] [--target-level DB] -o OUT.pf3\n";

struct Options {
    QString design;
    QString output;
    QString bank;
    QString measured;
    QString target;
    AutoEqWorkflow::Options fit;
};

// A number the command accepts: finite, in C notation.
bool number(const QString &text, double *value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

bool parseOptions(const QStringList &args, Options *o)
{
    std::map<QString, QString> values;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        static const QStringList named = {
            QStringLiteral("--bank"),   QStringLiteral("--measured"),     QStringLiteral("--target"),
            QStringLiteral("--from"),   QStringLiteral("--to"),           QStringLiteral("--max-boost"),
            QStringLiteral("--stages"), QStringLiteral("--target-level"), QStringLiteral("-o")};
        if (named.contains(a)) {
            // Each once, each with its value.
            if (i + 1 >= args.size() || values.count(a))
                return false;
            values[a] = args.at(++i);
        } else if (!a.startsWith(QLatin1Char('-')) && o->design.isEmpty()) {
            o->design = a;
        } else {
            return false;
        }
    }
    for (const char *required : {"--bank", "--measured", "--target", "-o"}) {
        if (!values.count(QLatin1String(required)))
            return false;
    }
    o->bank = values[QStringLiteral("--bank")];
    o->measured = values[QStringLiteral("--measured")];
    o->target = values[QStringLiteral("--target")];
    o->output = values[QStringLiteral("-o")];
    AutoEqWorkflow::Channel channel;
    if (o->design.isEmpty() || !AutoEqWorkflow::channelOfBank(o->bank, &channel))
        return false;
    double x = 0.0;
    if (values.count(QStringLiteral("--from"))) {
        if (!number(values[QStringLiteral("--from")], &x) || x <= 0.0)
            return false;
        o->fit.from = x;
    }
    if (values.count(QStringLiteral("--to"))) {
        if (!number(values[QStringLiteral("--to")], &x) || x <= 0.0)
            return false;
        o->fit.to = x;
    }
    if (values.count(QStringLiteral("--max-boost"))) {
        if (!number(values[QStringLiteral("--max-boost")], &x) || x < 0.0)
            return false;
        o->fit.maxBoostDb = x;
    }
    if (values.count(QStringLiteral("--target-level"))) {
        if (!number(values[QStringLiteral("--target-level")], &x))
            return false;
        o->fit.targetLevelDb = x;
    }
    if (values.count(QStringLiteral("--stages"))) {
        bool ok = false;
        const int n = values[QStringLiteral("--stages")].toInt(&ok);
        if (!ok || n < 1)
            return false;
        o->fit.stages = n;
    }
    if (!std::isnan(o->fit.from) && !std::isnan(o->fit.to) && o->fit.from >= o->fit.to)
        return false;
    return true;
}

// Reads a curve file as the window's import does; false with the message.
bool readCurve(const QString &path, const char *what, AutoEqWorkflow::Curve *curve, QString *message)
{
    QFile file(path);
    CurveFileParser parser;
    const bool opened = file.open(QIODevice::ReadOnly);
    const CurveFileParser::ReadResult result = opened ? parser.read(file) : CurveFileParser::ReadResult::ReadError;
    if (result != CurveFileParser::ReadResult::Accepted) {
        const QString reason = result == CurveFileParser::ReadResult::Refused
            ? parser.errorText()
            : QLatin1String(Messages::ErrorOpeningFile);
        *message = QStringLiteral("ERROR: The %1 curve %2 cannot be read: %3").arg(QLatin1String(what), path, reason);
        return false;
    }
    *curve = AutoEqWorkflow::onImportGrid(parser.frequencies(), parser.levels());
    return true;
}

// Fixed-point text without a minus sign on a value that rounds to zero.
QString fixed(double x, int decimals)
{
    const QString text = QString::number(x, 'f', decimals);
    return QString::number(text.toDouble(), 'f', decimals) == QString::number(0.0, 'f', decimals)
        ? QString::number(0.0, 'f', decimals)
        : text;
}

} // namespace

int autoEqCommand(const QStringList &args, FILE *out, FILE *err)
{
    Options o;
    if (!parseOptions(args, &o)) {
        std::fputs(Usage, err);
        return ExitUsage;
    }
    auto fail = [err](const QString &message) {
        std::fprintf(err, "%s\n", message.toLocal8Bit().constData());
        return ExitFailure;
    };

    // The design as "Load From Disk" reads it, without an amplifier.
    DesignSession session(false, false);
    const DesignSession::Result loaded = session.loadFile(o.design);
    if (!loaded.ok)
        return fail(loaded.messages.value(0));

    AutoEqWorkflow::Channel channel;
    AutoEqWorkflow::channelOfBank(o.bank, &channel);
    AutoEqWorkflow::Curve measured, target;
    QString message;
    if (!readCurve(o.measured, "measured", &measured, &message) || !readCurve(o.target, "target", &target, &message))
        return fail(message);

    // The measurement was taken with the design's EQ as it is.
    const QVector<double> eqAtImport = AutoEqWorkflow::eqNow(*session.design(), session.developerMode(), channel,
                                                             measured.freqs);
    const AutoEqWorkflow::Plan plan = AutoEqWorkflow::plan(session, channel, measured, eqAtImport, target, o.fit);
    if (!plan.ok)
        return fail(plan.error);
    const EqFitResult result = fitEq(plan.input);
    if (!result.ok)
        return fail(result.error);
    const AutoEqWorkflow::Applied applied = AutoEqWorkflow::apply(session, plan, result);
    if (!applied.ok)
        return fail(applied.message);
    const DesignSession::Result saved = session.saveToDisk(o.output);
    if (!saved.ok)
        return fail(saved.messages.value(0));

    QString text;
    const QVector<AutoEqWorkflow::StageValues> values = AutoEqWorkflow::stageValues(plan, result);
    for (int k = 0; k < result.stages.size() && k < values.size(); ++k) {
        const AutoEqWorkflow::StageValues &v = values.at(k);
        text += QStringLiteral("stage %1: PEQ %2 Hz %3 dB Q %4\n")
                    .arg(QString::number(v.stage + 1), fixed(v.freq, 0), fixed(v.level, 3), fixed(v.q, 3));
    }
    text += QStringLiteral("rms before %1 dB, after %2 dB, %3-%4 Hz, level %5 dB\n")
                .arg(fixed(result.rmsBeforeDb, 2), fixed(result.rmsAfterDb, 2), QString::number(result.from, 'g', 6),
                     QString::number(result.to, 'g', 6), fixed(result.levelDb, 2));
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    return ExitOk;
}
