#include "FilterTransfer.h"

#include "CurveBanks.h"
#include "DesignSession.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemGroup.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "ElemVolumeCtrl.h"
#include "TamsuVersion.h"

#include <QSaveFile>

namespace FilterTransfer {

namespace {

StageValues valuesOf(const ElemFilter &stage)
{
    return StageValues{stage.type(), stage.freq(), stage.level(), stage.q()};
}

// The level control that follows each user EQ bank.
QString levelControlOf(const QString &bankName)
{
    if (bankName == QLatin1String("SUEQ"))
        return QStringLiteral("SVOL");
    if (bankName == QLatin1String("LUEQ"))
        return QStringLiteral("LVOL");
    if (bankName == QLatin1String("RUEQ"))
        return QStringLiteral("RVOL");
    return QString();
}

} // namespace

QString noBankText(const QString &bankName)
{
    return QStringLiteral("ERROR: No filter bank named \"%1\" in the design.").arg(bankName);
}

ElemFilterBank *bankNamed(const ElemModel &design, const QString &name)
{
    if (ElemFilterBank *bank = CurveBanks::filterBank(&design, name))
        return bank;
    const ElemOptiongroup *group = design.optiongroup();
    return group ? CurveBanks::filterBank(group->selectedOption(), name) : nullptr;
}

BankDescription describe(const ElemModel &design, const ElemFilterBank &bank)
{
    BankDescription d;
    d.name = bank.name();
    d.allowedTypes = bank.allowedTypes();
    d.limits.fmin = bank.limits().fmin;
    d.limits.fmax = bank.limits().fmax;
    d.limits.dBmin = bank.limits().dBmin;
    d.limits.dBmax = bank.limits().dBmax;
    for (int i = 0; i < bank.filterCount(); ++i)
        d.stages.append(valuesOf(*bank.filterAt(i)));
    const QString level = levelControlOf(bank.name());
    if (!level.isEmpty()) {
        if (const ElemVolumeCtrl *volume = design.volumectrls()->find<ElemVolumeCtrl>(level)) {
            d.levelName = level;
            d.level = volume->level();
        }
    }
    return d;
}

Preview preview(const ElemModel &design, const FilterTextDocument &document, const QString &bankName,
                const QString &channel)
{
    Preview p;
    p.bankName = bankName;
    const ElemFilterBank *bank = bankNamed(design, bankName);
    if (!bank) {
        p.error = noBankText(bankName);
        return p;
    }
    if (!document.ok()) {
        p.error = FilterTextParser::failureText(document, QString());
        return p;
    }
    p.plan = FilterImport::plan(document, describe(design, *bank), channel);
    if (document.truncated)
        p.notes << QStringLiteral(
                       "Lines from %1 on were not read: the text holds more than %2 lines of filters, "
                       "preamps and channels.")
                       .arg(document.firstUnrecordedLine)
                       .arg(FilterTextParser::MaxRecordedLines);
    p.ok = true;
    return p;
}

Preview previewFile(const ElemModel &design, const QString &path, const QString &bankName, const QString &channel)
{
    if (!bankNamed(design, bankName)) {
        Preview p;
        p.bankName = bankName;
        p.error = noBankText(bankName);
        return p;
    }
    const FilterTextFile file = FilterTextFile::read(path);
    if (!file.readable) {
        Preview p;
        p.bankName = bankName;
        p.error = file.error;
        return p;
    }
    return preview(design, file.document, bankName, channel);
}

Applied apply(DesignSession *session, const QString &bankName, const FilterImportPlan &plan, const StageWriter &writer)
{
    Applied a;
    ElemFilterBank *bank = session->design() ? bankNamed(*session->design(), bankName) : nullptr;
    if (!bank) {
        a.error = noBankText(bankName);
        return a;
    }
    if (bank->filterCount() != plan.stages.size()) {
        a.error =
            QStringLiteral("ERROR: The filter bank \"%1\" has changed since the import was planned.").arg(bankName);
        return a;
    }
    for (int i = 0; i < bank->filterCount(); ++i) {
        ElemFilter *stage = bank->filterAt(i);
        const StageValues now = valuesOf(*stage);
        const StageValues &v = plan.stages.at(i);
        if (now.type == v.type && now.freq == v.freq && now.level == v.level && now.q == v.q)
            continue;
        a.changed << stage;
        if (writer) {
            if (!writer(stage, v))
                a.connectionLost = true;
            continue;
        }
        // The live values, as a table edit writes them.
        if (session->writeLiveValues(stage, {v.type, v.freq, v.level, v.q}) == AmplifierLink::Status::ConnectionLost)
            a.connectionLost = true;
    }
    a.ok = true;
    return a;
}

Export exportBank(const ElemModel &design, const QString &bankName, FilterTextWriter::Dialect dialect,
                  const QString &source)
{
    Export e;
    const ElemFilterBank *bank = bankNamed(design, bankName);
    if (!bank) {
        e.error = noBankText(bankName);
        return e;
    }
    QVector<StageValues> stages;
    for (int i = 0; i < bank->filterCount(); ++i)
        stages.append(valuesOf(*bank->filterAt(i)));
    QString title = QStringLiteral("Tamsu Quelmor %1, bank %2").arg(QLatin1String(TAMSU_VERSION), bankName);
    if (!source.isEmpty())
        title += QStringLiteral(" of %1").arg(source);
    e.text = FilterTextWriter::write(dialect, FilterImport::exportSlots(stages, dialect), title);
    e.ok = true;
    return e;
}

Export exportToFile(const ElemModel &design, const QString &bankName, FilterTextWriter::Dialect dialect,
                    const QString &source, const QString &path)
{
    Export e = exportBank(design, bankName, dialect, source);
    if (!e.ok)
        return e;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(e.text) != e.text.size() || !file.commit()) {
        e.ok = false;
        e.error = QStringLiteral("ERROR! Could not write %1: %2").arg(path, file.errorString());
    }
    return e;
}

} // namespace FilterTransfer
