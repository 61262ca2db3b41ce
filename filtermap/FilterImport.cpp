#include "FilterImport.h"

#include "Biquad.h"

#include <QStringList>

#include <cmath>

namespace {

QString num(double x)
{
    return QString::number(x, 'g', 7);
}

QString fixed3(double x)
{
    return QString::number(x, 'f', 3);
}

// The filter as its line states it: "PK Fc 45 Hz Gain -6.5 dB Q 4".
QString describeSource(const FilterSpec &f)
{
    QString s = f.typeText;
    if (f.hasFrequency)
        s += QStringLiteral(" Fc %1 Hz").arg(num(f.frequency));
    if (f.hasGain)
        s += QStringLiteral(" Gain %1 dB").arg(num(f.gain));
    if (f.hasQ)
        s += QStringLiteral(" Q %1").arg(num(f.q));
    if (f.hasBandwidth)
        s += QStringLiteral(" BW Oct %1").arg(num(f.bandwidth));
    return s;
}

// A stage as the table shows it: "stage 1 PEQ 45 Hz -6.500 dB Q 5.957".
QString describeStage(int index, const StageValues &v)
{
    QString s = QStringLiteral("stage %1 %2 %3 Hz").arg(index + 1).arg(filterTypeName(v.type), num(v.freq));
    if (v.type == PEQ || v.type == BSHLF || v.type == TSHLF)
        s += QStringLiteral(" %1 dB").arg(fixed3(v.level));
    if (v.type == PEQ || v.type == LPF2 || v.type == HPF2)
        s += QStringLiteral(" Q %1").arg(fixed3(v.q));
    return s;
}

QString typeList(const QVector<int> &types)
{
    QStringList names;
    for (const int t : types)
        names << filterTypeName(t);
    return names.isEmpty() ? QStringLiteral("no type") : names.join(QStringLiteral(", "));
}

// What the amplifier calls a family it has no stage for.
QString familyName(FilterSpec::Family family)
{
    switch (family) {
    case FilterSpec::Family::BandPass:
        return QStringLiteral("a band pass");
    case FilterSpec::Family::Notch:
        return QStringLiteral("a notch");
    case FilterSpec::Family::AllPass:
        return QStringLiteral("an all pass");
    case FilterSpec::Family::Transform:
        return QStringLiteral("a Linkwitz transform");
    case FilterSpec::Family::Coefficients:
        return QStringLiteral("a filter of its own coefficients");
    default:
        return QStringLiteral("this filter");
    }
}

bool selects(const QStringList &selection, const QString &channel)
{
    for (const QString &c : selection) {
        if (c.compare(channel, Qt::CaseInsensitive) == 0 || c.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString FilterImportLine::statusName(Status status)
{
    switch (status) {
    case Status::Exact:
        return QStringLiteral("exact");
    case Status::Approximated:
        return QStringLiteral("approximated");
    case Status::Clamped:
        return QStringLiteral("clamped");
    case Status::Dropped:
        return QStringLiteral("dropped");
    case Status::Ignored:
        break;
    }
    return QStringLiteral("ignored");
}

QString FilterImportLine::reportLine() const
{
    return QStringLiteral("line %1: %2: %3").arg(line).arg(statusName(status), detail);
}

namespace FilterImport {

StageValues neutralStage(const StageValues &now, const BankDescription &bank)
{
    StageValues v = now;
    if (bank.allowedTypes.contains(PEQ) || !bank.allowedTypes.contains(FLAT))
        v.type = PEQ;
    else
        v.type = FLAT;
    v.level = 0.0;
    const double fmin = std::ceil(bank.limits.fmin - 1e-9);
    const double fmax = std::floor(bank.limits.fmax + 1e-9);
    v.freq = std::round(std::min(std::max(std::isfinite(v.freq) ? v.freq : 1000.0, fmin), fmax));
    v.q = std::round(std::min(std::max(std::isfinite(v.q) ? v.q : 1.0, StageLimits::qMin(PEQ)), StageLimits::qMax(PEQ))
                     * 1000.0)
        / 1000.0;
    return v;
}

FilterImportPlan plan(const FilterTextDocument &doc, const BankDescription &bank, const QString &channel)
{
    using Status = FilterImportLine::Status;
    using Kind = FilterTextLine::Kind;
    FilterImportPlan p;
    p.stages = bank.stages;
    const int stageCount = bank.stages.size();
    QStringList selection; // the channel selection in force; empty: every channel
    QString selectionText;

    for (const FilterTextLine &l : doc.lines) {
        FilterImportLine r;
        r.line = l.number;
        r.text = l.text;
        const bool selected = channel.isEmpty() || selection.isEmpty() || selects(selection, channel);

        switch (l.kind) {
        case Kind::Channel:
            r.status = Status::Ignored;
            if (!l.problem.isEmpty()) {
                r.detail = QStringLiteral("channel line without a channel");
                break;
            }
            selection = l.channels;
            selectionText = selection.join(QLatin1Char(' '));
            if (channel.isEmpty())
                r.detail = QStringLiteral(
                               "channel %1: no channel was asked for, so the filters of every channel "
                               "are imported")
                               .arg(selectionText);
            else if (selects(selection, channel))
                r.detail = QStringLiteral("channel %1: the filters that follow are imported").arg(selectionText);
            else
                r.detail = QStringLiteral("channel %1: the filters that follow are not for channel %2")
                               .arg(selectionText, channel);
            break;

        case Kind::Preamp: {
            r.status = Status::Ignored;
            if (!l.problem.isEmpty()) {
                r.detail = QStringLiteral("preamp line without a level in dB");
                break;
            }
            if (!selected) {
                r.detail =
                    QStringLiteral("preamp %1 dB is for channel %2, not %3").arg(num(l.preamp), selectionText, channel);
                break;
            }
            const QString amount = QStringLiteral("%1 dB").arg(num(l.preamp));
            if (!bank.levelName.isEmpty())
                r.detail = QStringLiteral("preamp %1 is not applied; to apply it, set %2 from %3 dB to %4 dB by hand")
                               .arg(amount, bank.levelName, fixed3(bank.level), fixed3(bank.level + l.preamp));
            else
                r.detail = QStringLiteral(
                               "preamp %1 is not applied; to apply it, %2 the output's level by %3 dB "
                               "by hand")
                               .arg(amount, l.preamp < 0 ? QStringLiteral("lower") : QStringLiteral("raise"),
                                    num(std::fabs(l.preamp)));
            break;
        }

        case Kind::UnreadableFilter:
            r.status = Status::Dropped;
            r.detail = QStringLiteral("cannot read the filter: %1").arg(l.problem);
            break;

        case Kind::Filter: {
            r.status = Status::Dropped;
            const FilterSpec &f = l.filter;
            if (!selected) {
                r.detail =
                    QStringLiteral("%1 is for channel %2, not %3").arg(describeSource(f), selectionText, channel);
                break;
            }
            if (!f.on) {
                r.detail = QStringLiteral("%1 is OFF")
                               .arg(f.family == FilterSpec::Family::None ? QStringLiteral("the slot")
                                                                         : describeSource(f));
                break;
            }
            if (f.family == FilterSpec::Family::None) {
                r.detail = QStringLiteral("None: no filter in this slot");
                break;
            }
            SourceFilter source;
            QString why;
            if (!SourceFilter::fromSpec(f, &source, &why)) {
                const bool noType = f.family == FilterSpec::Family::BandPass || f.family == FilterSpec::Family::Notch
                    || f.family == FilterSpec::Family::AllPass || f.family == FilterSpec::Family::Transform
                    || f.family == FilterSpec::Family::Coefficients;
                if (noType)
                    r.detail = QStringLiteral("%1 is %2, which is not among the types %3 allows (%4)")
                                   .arg(describeSource(f), familyName(f.family), bank.name,
                                        typeList(bank.allowedTypes));
                else
                    r.detail = QStringLiteral("%1: %2").arg(describeSource(f), why);
                break;
            }
            const int type = StageMapping::stageType(source.shape());
            if (!bank.allowedTypes.contains(type)) {
                r.detail = QStringLiteral("%1 needs stage type %2, which is not among the types %3 allows (%4)")
                               .arg(describeSource(f), filterTypeName(type), bank.name, typeList(bank.allowedTypes));
                break;
            }
            if (p.filled >= stageCount) {
                r.detail = QStringLiteral("%1: no free stage left; %2 has %3")
                               .arg(describeSource(f), bank.name)
                               .arg(stageCount);
                break;
            }
            const StageFit fit = StageMapping::fit(source, type, bank.limits);
            r.stage = p.filled;
            r.maxDeviation = fit.maxDeviation;
            p.stages[p.filled] = fit.values;
            ++p.filled;
            r.detail = QStringLiteral("%1 -> %2").arg(describeSource(f), describeStage(r.stage, fit.values));
            for (const QString &note : fit.notes)
                r.detail += QStringLiteral("; ") + note;
            switch (fit.status) {
            case StageFit::Status::Exact:
                r.status = Status::Exact;
                break;
            case StageFit::Status::Approximated:
                r.status = Status::Approximated;
                break;
            case StageFit::Status::Clamped:
                r.status = Status::Clamped;
                break;
            }
            if (r.status != Status::Exact)
                r.detail += QStringLiteral("; max deviation %1 dB").arg(fixed3(fit.maxDeviation));
            break;
        }
        }
        p.lines.append(r);
    }
    for (int i = p.filled; i < stageCount; ++i)
        p.stages[i] = neutralStage(bank.stages.at(i), bank);
    return p;
}

QVector<FilterTextWriter::Slot> exportSlots(const QVector<StageValues> &stages, FilterTextWriter::Dialect dialect)
{
    QVector<FilterTextWriter::Slot> out;
    for (const StageValues &stage : stages) {
        FilterTextWriter::Slot slot;
        QString why;
        if (StageMapping::specForStage(stage, &slot.filter, &why)) {
            slot.kind = FilterTextWriter::Slot::Kind::Filter;
            // The configuration text has no first-order passes.
            if (dialect == FilterTextWriter::Dialect::EqualizerConfig && slot.filter.order == 1) {
                slot.kind = FilterTextWriter::Slot::Kind::Note;
                slot.note = QStringLiteral("%1 %2 Hz has no form in this text")
                                .arg(filterTypeName(stage.type), num(stage.freq));
            }
        } else if (why.isEmpty()) {
            slot.kind = FilterTextWriter::Slot::Kind::Empty;
        } else {
            slot.kind = FilterTextWriter::Slot::Kind::Note;
            slot.note = why;
        }
        out.append(slot);
    }
    return out;
}

} // namespace FilterImport
