#include "FilterCommands.h"

#include "ExitStatus.h"

#include "DesignSession.h"
#include "ElemModel.h"
#include "FilterTransfer.h"

#include <QFileInfo>

namespace {

const char *const Usage =
    "usage: tamsu-cli filters import DESIGN FILTERS --bank NAME [--channel CH] -o OUT.pf3\n"
    "       tamsu-cli filters export DESIGN --bank NAME [--format rew|apo]\n";

struct Options {
    QStringList files;
    QString bank;
    QString channel;
    QString output;
    QString format;
    bool ok = true;
};

// Options take one value each, given once; anything else starting with '-'
// is a usage error.
Options parseOptions(const QStringList &args, const QStringList &allowed)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (!a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            o.files << a;
            continue;
        }
        QString *target = nullptr;
        if (a == QLatin1String("--bank"))
            target = &o.bank;
        else if (a == QLatin1String("--channel"))
            target = &o.channel;
        else if (a == QLatin1String("-o"))
            target = &o.output;
        else if (a == QLatin1String("--format"))
            target = &o.format;
        if (!target || !allowed.contains(a) || i + 1 >= args.size() || !target->isNull() || args.at(i + 1).isEmpty()) {
            o.ok = false;
            return o;
        }
        *target = args.at(++i);
    }
    return o;
}

int usage(FILE *err)
{
    std::fputs(Usage, err);
    return ExitUsage;
}

int fail(FILE *err, const QString &message)
{
    std::fprintf(err, "%s\n", message.toLocal8Bit().constData());
    return ExitFailure;
}

void print(FILE *out, const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
}

// Loads DESIGN as "Load From Disk" does, outside developer mode.
bool loadDesign(DesignSession *session, const QString &path, FILE *err, int *status)
{
    const DesignSession::Result r = session->loadFile(path);
    if (!r.ok)
        *status = fail(err, r.messages.value(0));
    return r.ok;
}

int importFilters(const QStringList &args, FILE *out, FILE *err)
{
    const Options o = parseOptions(args, {QStringLiteral("--bank"), QStringLiteral("--channel"), QStringLiteral("-o")});
    if (!o.ok || o.files.size() != 2 || o.bank.isEmpty() || o.output.isEmpty())
        return usage(err);
    DesignSession session(false, false);
    int status = ExitOk;
    if (!loadDesign(&session, o.files.at(0), err, &status))
        return status;

    const FilterTransfer::Preview preview = FilterTransfer::previewFile(*session.design(), o.files.at(1), o.bank,
                                                                        o.channel);
    if (!preview.ok)
        return fail(err, preview.error);
    const FilterTransfer::Applied applied = FilterTransfer::apply(&session, o.bank, preview.plan);
    if (!applied.ok)
        return fail(err, applied.error);
    const DesignSession::Result saved = session.saveToDisk(o.output);
    if (!saved.ok)
        return fail(err, saved.messages.value(0));

    QByteArray report;
    for (const FilterImportLine &line : preview.plan.lines)
        report += line.reportLine().toUtf8() + '\n';
    print(out, report);
    for (const QString &note : preview.notes)
        std::fprintf(err, "%s\n", note.toLocal8Bit().constData());
    return ExitOk;
}

int exportFilters(const QStringList &args, FILE *out, FILE *err)
{
    const Options o = parseOptions(args, {QStringLiteral("--bank"), QStringLiteral("--format")});
    if (!o.ok || o.files.size() != 1 || o.bank.isEmpty())
        return usage(err);
    FilterTextWriter::Dialect dialect;
    if (o.format.isNull() || o.format == QLatin1String("rew"))
        dialect = FilterTextWriter::Dialect::FilterSettings;
    else if (o.format == QLatin1String("apo"))
        dialect = FilterTextWriter::Dialect::EqualizerConfig;
    else
        return usage(err);
    DesignSession session(false, false);
    int status = ExitOk;
    if (!loadDesign(&session, o.files.at(0), err, &status))
        return status;
    const FilterTransfer::Export e = FilterTransfer::exportBank(*session.design(), o.bank, dialect,
                                                                QFileInfo(o.files.at(0)).fileName());
    if (!e.ok)
        return fail(err, e.error);
    print(out, e.text);
    return ExitOk;
}

} // namespace

int filtersCommand(const QStringList &args, FILE *out, FILE *err)
{
    if (args.isEmpty())
        return usage(err);
    if (args.at(0) == QLatin1String("import"))
        return importFilters(args.mid(1), out, err);
    if (args.at(0) == QLatin1String("export"))
        return exportFilters(args.mid(1), out, err);
    return usage(err);
}
