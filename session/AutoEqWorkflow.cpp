#include "AutoEqWorkflow.h"

#include "CascadeResponse.h"
#include "CurveBanks.h"
#include "DesignSession.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ImportedCurve.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace AutoEqWorkflow {

namespace {

// A stage that leaves the signal as it is: what a user has not set.
bool isNeutral(const ElemFilter &stage)
{
    const int type = stage.type();
    return stage.level() == 0.0 && (type == FLAT || type == PEQ || type == BSHLF || type == TSHLF);
}

// The output's banks: its user EQ bank first, then the rest of its EQ.
QList<ElemFilterBank *> outputBanks(const ElemModel &design, bool developerMode, Channel channel)
{
    switch (channel) {
    case Channel::Sub:
        return CurveBanks::sub(design, developerMode);
    case Channel::Left:
        return CurveBanks::left(design);
    default:
        return CurveBanks::right(design);
    }
}

void appendBiquads(const ElemFilterBank &bank, QVector<Biquad> *out)
{
    for (int k = 0; k < bank.filterCount(); ++k) {
        if (const ElemFilter *stage = bank.filterAt(k); stage && stage->biquad())
            out->append(*stage->biquad());
    }
}

Plan refuse(const QString &message)
{
    Plan p;
    p.error = message;
    return p;
}

} // namespace

QString bankName(Channel channel)
{
    switch (channel) {
    case Channel::Sub:
        return QStringLiteral("SUEQ");
    case Channel::Left:
        return QStringLiteral("LUEQ");
    default:
        return QStringLiteral("RUEQ");
    }
}

bool channelOfBank(const QString &name, Channel *channel)
{
    for (Channel c : {Channel::Sub, Channel::Left, Channel::Right}) {
        if (name == bankName(c)) {
            *channel = c;
            return true;
        }
    }
    return false;
}

double defaultFrom(Channel channel)
{
    return channel == Channel::Sub ? 15.0 : 20.0;
}

double defaultTo(Channel channel)
{
    return channel == Channel::Sub ? 250.0 : 20000.0;
}

Curve onImportGrid(const QVector<double> &freqs, const QVector<double> &levels)
{
    // Large (two fixed arrays of the grid): not for the stack of a worker thread.
    auto curve = std::make_unique<ImportedCurve>();
    curve->load(freqs.constData(), levels.constData(), int(std::min(freqs.size(), levels.size())));
    Curve out;
    out.freqs = QVector<double>(curve->frequencies(), curve->frequencies() + curve->count());
    out.levels = QVector<double>(curve->levels(), curve->levels() + curve->count());
    return out;
}

QVector<double> eqNow(const ElemModel &design, bool developerMode, Channel channel, const QVector<double> &freqs)
{
    QVector<double> out(freqs.size(), 0.0);
    const QList<ElemFilterBank *> banks = outputBanks(design, developerMode, channel);
    if (freqs.isEmpty() || banks.isEmpty())
        return out;
    QVector<Biquad> stages;
    for (const ElemFilterBank *bank : banks)
        appendBiquads(*bank, &stages);
    // The plot's evaluation of the output's EQ.
    CascadeResponse cascade(freqs.constData(), freqs.size(), SAMPLE_RATE);
    for (const Biquad &b : stages)
        cascade.add(b);
    cascade.writeDb(out.data());
    return out;
}

Plan plan(const ElemModel &design, bool developerMode, Channel channel, const Curve &measured,
          const QVector<double> &eqAtImport, const Curve &target, const Options &options)
{
    const QList<ElemFilterBank *> banks = outputBanks(design, developerMode, channel);
    ElemFilterBank *bank = CurveBanks::filterBank(&design, bankName(channel));
    if (!bank || banks.isEmpty() || banks.first() != bank || bank->filterCount() == 0)
        return refuse(QStringLiteral("ERROR: The design has no filter bank \"%1\".").arg(bankName(channel)));

    Plan p;
    p.design = &design;
    p.bank = bank;
    EqFitInput &in = p.input;
    in.measuredFreqs = measured.freqs;
    in.measuredLevels = measured.levels;
    in.eqAtImport = eqAtImport;
    in.targetFreqs = target.freqs;
    in.targetLevels = target.levels;
    for (int i = 1; i < banks.size(); ++i)
        appendBiquads(*banks.at(i), &in.chainStages);

    // The stages the fit sets, and the limits every one of them allows.
    const FilterLimits &limits = bank->limits();
    in.fmin = limits.fmin;
    in.fmax = limits.fmax;
    in.dBmin = limits.dBmin;
    in.dBmax = limits.dBmax;
    in.peqAllowed = limits.allowedTypes.contains(PEQ);
    in.qMin = FilterLimits::QMin;
    in.qMax = FilterLimits::QMaxPeq;
    for (int k = 0; k < bank->filterCount(); ++k) {
        const ElemFilter *stage = bank->filterAt(k);
        if (!stage)
            continue;
        const bool free = !options.keepUserStages || isNeutral(*stage);
        if (!free) {
            if (stage->biquad())
                in.keptStages.append(*stage->biquad());
            continue;
        }
        p.freeStages.append(k);
        if (stage->biquad())
            in.replacedStages.append(*stage->biquad());
        in.fmin = std::max(in.fmin, stage->fmin());
        in.fmax = std::min(in.fmax, stage->fmax());
        in.dBmin = std::max(in.dBmin, stage->dBmin());
        in.dBmax = std::min(in.dBmax, stage->dBmax());
        in.peqAllowed = in.peqAllowed && stage->allowedTypes().contains(PEQ);
    }
    in.stageCount = options.stages < 0 ? p.freeStages.size() : std::min(options.stages, int(p.freeStages.size()));
    in.from = options.from;
    in.to = options.to;
    in.defaultFrom = defaultFrom(channel);
    in.defaultTo = defaultTo(channel);
    in.maxBoostDb = options.maxBoostDb;
    in.targetLevelDb = options.targetLevelDb;
    p.ok = true;
    return p;
}

Plan plan(const DesignSession &session, Channel channel, const Curve &measured, const QVector<double> &eqAtImport,
          const Curve &target, const Options &options)
{
    if (!session.design())
        return refuse(QStringLiteral("ERROR: No design is open."));
    Plan p = plan(*session.design(), session.developerMode(), channel, measured, eqAtImport, target, options);
    p.designGeneration = session.designGeneration();
    return p;
}

QVector<StageValues> stageValues(const Plan &plan, const EqFitResult &result)
{
    QVector<StageValues> out;
    if (!plan.ok || !plan.bank)
        return out;
    for (int slot = 0; slot < plan.freeStages.size(); ++slot) {
        const ElemFilter *stage = plan.bank->filterAt(plan.freeStages.at(slot));
        if (!stage)
            continue;
        StageValues v;
        v.stage = plan.freeStages.at(slot);
        if (slot < result.stages.size()) {
            const EqFitStage &s = result.stages.at(slot);
            v.freq = s.freq;
            v.level = s.gain;
            v.q = s.q;
        } else {
            // Neutral, where it was: a later edit by hand starts from there.
            v.freq = std::clamp(std::round(stage->freq()), std::ceil(stage->fmin()), std::floor(stage->fmax()));
            v.level = 0.0;
            v.q = std::clamp(std::round(stage->q() * 1000.0) / 1000.0, FilterLimits::QMin, FilterLimits::QMaxPeq);
        }
        out.append(v);
    }
    return out;
}

Applied apply(DesignSession &session, const Plan &plan, const EqFitResult &result, const StageWriter &writer)
{
    Applied a;
    if (!plan.ok || !result.ok || !plan.bank || session.design() != plan.design
        || session.designGeneration() != plan.designGeneration) {
        a.ok = false;
        a.message = QStringLiteral("ERROR: The design changed since the fit; fit again.");
        return a;
    }
    for (const StageValues &v : stageValues(plan, result)) {
        ElemFilter *stage = plan.bank->filterAt(v.stage);
        if (stage->type() == v.type && stage->freq() == v.freq && stage->level() == v.level && stage->q() == v.q)
            continue;
        if (writer) {
            if (!writer(stage, v))
                a.connectionLost = true;
            continue;
        }
        // After a lost frame the link is closed: the design still takes
        // every stage, the amplifier none after it.
        if (session.writeLiveValues(stage, {v.type, v.freq, v.level, v.q}) == AmplifierLink::Status::ConnectionLost)
            a.connectionLost = true;
    }
    return a;
}

} // namespace AutoEqWorkflow
