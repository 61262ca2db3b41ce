#include "DspEncoding.h"

#include "Biquad.h"
#include "DspWord.h"
#include "ElemCrossover.h"
#include "ElemDelay.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemLimiter.h"
#include "ElemMixer2.h"
#include "ElemModel.h"
#include "ElemMultiplier.h"
#include "ElemMuteCtrl.h"
#include "ElemMux2Way.h"
#include "ElemOption.h"
#include "ElemPolaritySwitch.h"
#include "ElemVolumeCtrl.h"

#include <algorithm>
#include <cmath>

namespace DspEncoding {
namespace {

constexpr uint8_t WORD_RECORD = 0x03;
constexpr uint8_t DATA_RECORD = 0x04;
constexpr uint8_t DELAY_COMMIT_REGISTER = 0xD4;
// The fixed data words of the limiter's data area.
constexpr uint64_t LIMITER_DATA_WORD_1 = 0x0C9DEBFB;
constexpr uint64_t LIMITER_DATA_WORD_3 = 0x02000000;

SmbusFrame dspFrame(uint8_t subAddress)
{
    SmbusFrame f;
    f.target = AmplifierBus::DspAddress;
    f.bytes.append(char(subAddress));
    return f;
}

// A stage's coefficients; a stage that was never completed is designed from
// its live values on the spot.
Biquad coefficients(const ElemFilter &filter)
{
    if (const Biquad *b = filter.biquad())
        return *b;
    return Biquad(filter.type(), filter.freq(), filter.level(), filter.q());
}

int32_t clampDelay(int32_t samples)
{
    return std::clamp(samples, 1, MAX_DELAY_SAMPLES);
}

// The limiter's DSP quantities from its live values (times in ms, levels in dB).
struct LimiterWords {
    double eAtt, eDec, eEst, t, r, en, nen;
    int32_t ti;
    uint64_t thresholdWord;

    explicit LimiterWords(const ElemLimiter &lim)
    {
        eAtt = std::exp(-1000.0 / (lim.attackTime() * 48000.0));
        eDec = std::exp(-1000.0 / (lim.decayTime() * 48000.0));
        eEst = std::exp(-1000.0 / (lim.estTime() * 48000.0));
        t = (lim.threshold() - 48.0 - 3.9224) / -6.0206;
        ti = truncToInt32(t);
        r = 1.0 / lim.ratio() - 1.0;
        en = lim.enable() ? 1.0 : 0.0;
        nen = lim.enable() ? 0.0 : 1.0;
        thresholdWord = uint64_t(uint32_t(dspWord(t))) | (uint64_t((ti >> 9) & 0xFF) << 32)
            | (uint64_t((ti >> 17) & 0xFF) << 40);
    }
};

void appendLiveWord(SmbusFrame &f, double x)
{
    appendWordBE(f.bytes, uint32_t(dspWord(x)));
}

QByteArray wordsLE(std::initializer_list<double> values)
{
    QByteArray out;
    for (double v : values)
        appendWordLE(out, uint32_t(dspWord(v)));
    return out;
}

QByteArray bankRecord(const ElemFilterBank &bank)
{
    QByteArray payload;
    for (int i = 0; i < bank.filterCount(); ++i) {
        const Biquad b = coefficients(*bank.filterAt(i));
        payload += wordsLE({b.B0(), b.B1(), b.B2(), b.A1(), b.A2()});
    }
    return record(WORD_RECORD, bank.dspAddr(), payload);
}

template <typename T>
const T *elemAt(const ElemGroup *group, int i)
{
    return static_cast<const T *>(group->at(i));
}

const ElemBlock *named(const ElemGroup *group, const char *name)
{
    return group->find<const ElemBlock>(QLatin1String(name));
}

void appendGroupFrames(QVector<SmbusFrame> &out, const ElemGroup *group)
{
    for (int i = 0; i < group->count(); ++i)
        out += liveFrames(group->at(i));
}

void appendContainerFrames(QVector<SmbusFrame> &out, const ElemContainer &c)
{
    appendGroupFrames(out, c.crossovers());
    appendGroupFrames(out, c.mux2ways());
    appendGroupFrames(out, c.volumectrls());
    for (int b = 0; b < c.filterbanks()->count(); ++b) {
        const auto *bank = elemAt<ElemFilterBank>(c.filterbanks(), b);
        for (int i = 0; i < bank->filterCount(); ++i)
            out += filterFrame(*bank->filterAt(i));
    }
    appendGroupFrames(out, c.delays());
    appendGroupFrames(out, c.polarityswitches());
    appendGroupFrames(out, c.limiters());
    appendGroupFrames(out, c.mutectrls());
}

} // namespace

SmbusFrame filterFrame(const ElemFilter &filter)
{
    const Biquad b = coefficients(filter);
    SmbusFrame f = dspFrame(filter.i2cAddr());
    for (double x : {b.B0(), b.B1(), b.B2(), b.A1(), b.A2()})
        appendLiveWord(f, x);
    return f;
}

QVector<SmbusFrame> crossoverFrames(const ElemCrossover &xover)
{
    QVector<SmbusFrame> out;
    if (const ElemFilterBank *bank = xover.sections()) {
        for (int i = 0; i < bank->filterCount(); ++i)
            out += filterFrame(*bank->filterAt(i));
    }
    return out;
}

SmbusFrame muxFrame(const ElemMux2Way &mux)
{
    SmbusFrame f = dspFrame(mux.i2cAddr());
    appendWordBE(f.bytes, uint32_t(mux.channel()));
    return f;
}

SmbusFrame volumeFrame(const ElemVolumeCtrl &vol)
{
    SmbusFrame f = dspFrame(vol.i2cAddr());
    appendLiveWord(f, dbToLinear(vol.levelWholeDb()));
    return f;
}

SmbusFrame delayFrame(uint8_t i2cAddr, int32_t samples)
{
    const int32_t d = clampDelay(samples);
    SmbusFrame f = dspFrame(i2cAddr);
    f.bytes.append(char(0x00)).append(char(0x01)).append(char(d >> 8)).append(char(d));
    return f;
}

SmbusFrame delayCommitFrame()
{
    SmbusFrame f = dspFrame(DELAY_COMMIT_REGISTER);
    appendWordBE(f.bytes, 1);
    return f;
}

QVector<SmbusFrame> delayFrames(const ElemDelay &delay)
{
    return {delayFrame(delay.i2cAddr(), delay.delaySamples()), delayCommitFrame()};
}

SmbusFrame polarityFrame(const ElemPolaritySwitch &pol)
{
    // Fixed patterns, not word(+-1): the DSP wants 80 80 00 00 for normal.
    SmbusFrame f = dspFrame(pol.i2cAddr());
    f.bytes.append(pol.polarity() ? QByteArray("\x80\x80\x00\x00", 4) : QByteArray("\xFF\x80\x00\x00", 4));
    return f;
}

SmbusFrame muteFrame(const ElemMuteCtrl &mute)
{
    SmbusFrame f = dspFrame(mute.i2cAddr());
    appendWordBE(f.bytes, mute.muted() ? 0u : 0x00800000u);
    return f;
}

QVector<SmbusFrame> limiterFrames(const ElemLimiter &lim)
{
    const LimiterWords w(lim);
    const uint8_t a = lim.i2cAddr();
    QVector<SmbusFrame> out;

    SmbusFrame f1 = dspFrame(a);
    appendLiveWord(f1, 1.0 - w.eEst);
    appendLiveWord(f1, w.eEst);
    out << f1;

    SmbusFrame f2 = dspFrame(uint8_t(a + 1));
    appendDataWordBE(f2.bytes, LIMITER_DATA_WORD_1);
    appendDataWordBE(f2.bytes, w.thresholdWord);
    out << f2;

    SmbusFrame f3 = dspFrame(uint8_t(a + 2));
    appendLiveWord(f3, 0.0);
    appendLiveWord(f3, 0.0);
    appendLiveWord(f3, w.r);
    out << f3;

    SmbusFrame f4 = dspFrame(uint8_t(a + 3));
    appendDataWordBE(f4.bytes, LIMITER_DATA_WORD_3);
    appendDataWordBE(f4.bytes, LIMITER_DATA_WORD_3);
    out << f4;

    SmbusFrame f5 = dspFrame(uint8_t(a + 4));
    for (double x : {1.0 - w.eAtt, w.eAtt, 1.0 - w.eDec, w.eDec})
        appendLiveWord(f5, x);
    out << f5;

    SmbusFrame f6 = dspFrame(uint8_t(a + 5));
    appendLiveWord(f6, w.en);
    appendLiveWord(f6, w.nen);
    out << f6;
    return out;
}

QVector<SmbusFrame> liveFrames(const Elem *elem)
{
    if (!elem)
        return {};
    switch (elem->elemKind()) {
    case KindFilter:
        return {filterFrame(*static_cast<const ElemFilter *>(elem))};
    case KindCrossover:
        return crossoverFrames(*static_cast<const ElemCrossover *>(elem));
    case KindMux2Way:
        return {muxFrame(*static_cast<const ElemMux2Way *>(elem))};
    case KindVolumeCtrl:
        return {volumeFrame(*static_cast<const ElemVolumeCtrl *>(elem))};
    case KindDelay:
        return delayFrames(*static_cast<const ElemDelay *>(elem));
    case KindPolaritySwitch:
        return {polarityFrame(*static_cast<const ElemPolaritySwitch *>(elem))};
    case KindMuteCtrl:
        return {muteFrame(*static_cast<const ElemMuteCtrl *>(elem))};
    case KindLimiter:
        return limiterFrames(*static_cast<const ElemLimiter *>(elem));
    case KindFilterBank: {
        QVector<SmbusFrame> out;
        const auto *bank = static_cast<const ElemFilterBank *>(elem);
        for (int i = 0; i < bank->filterCount(); ++i)
            out += filterFrame(*bank->filterAt(i));
        return out;
    }
    default:
        return {};
    }
}

int32_t applySystemSettings(ElemModel *model)
{
    const ElemSystem *sys = model->system();
    ElemGroup *muxes = model->mux2ways();
    if (auto *bypass = muxes->find<ElemMux2Way>(QStringLiteral("SXVRBP")))
        bypass->setChannel(LiveSlot, sys->daisyChainPos() == 1 ? 1 : 2);

    // A position beyond the length is the end of the chain, not a negative delay.
    const int32_t steps = std::max(0, int(sys->daisyChainLength()) - int(sys->daisyChainPos()));
    const int32_t dc = std::max(1, steps * DAISY_CHAIN_STEP_SAMPLES);
    ElemGroup *delays = model->delays();
    for (const char *name : {"SDCCD", "LDCCD", "RDCCD"}) {
        if (auto *d = delays->find<ElemDelay>(QLatin1String(name)))
            d->setDelaySamples(LiveSlot, dc);
    }
    return dc;
}

QVector<SmbusFrame> systemFrames(const ElemModel &model)
{
    const ElemSystem *sys = model.system();
    QVector<SmbusFrame> out;
    SmbusFrame obey{AmplifierBus::ControllerAddress, QByteArray()};
    obey.bytes.append(char(0x19)).append(char(sys->obeyVolumePot() ? 1 : 0));
    out << obey;
    SmbusFrame timeout{AmplifierBus::ControllerAddress, QByteArray()};
    const uint16_t t = sys->autoTimeoutSeconds();
    timeout.bytes.append(char(0x1A)).append(char(t >> 8)).append(char(t));
    out << timeout;

    if (const auto *bypass = static_cast<const ElemMux2Way *>(named(model.mux2ways(), "SXVRBP")))
        out << muxFrame(*bypass);

    QVector<const ElemDelay *> comp;
    for (const char *name : {"SDCCD", "LDCCD", "RDCCD"})
        comp << static_cast<const ElemDelay *>(named(model.delays(), name));
    if (!comp.contains(nullptr)) {
        for (const ElemDelay *d : qAsConst(comp))
            out << delayFrame(d->i2cAddr(), d->delaySamples());
        out << delayCommitFrame();
    }
    return out;
}

QVector<SmbusFrame> designFrames(const ElemModel &model)
{
    QVector<SmbusFrame> out = systemFrames(model);
    appendContainerFrames(out, model);
    if (const ElemOption *option = model.optiongroup()->selectedOption())
        appendContainerFrames(out, *option);
    return out;
}

QVector<SmbusFrame> wholeDesignWrite(ElemModel *model)
{
    applySystemSettings(model);
    return designFrames(*model);
}

QVector<SmbusFrame> containerFrames(const ElemContainer &container)
{
    QVector<SmbusFrame> out;
    appendContainerFrames(out, container);
    return out;
}

QByteArray record(uint8_t kind, uint16_t address, const QByteArray &payload)
{
    const int trailer = kind == DATA_RECORD ? 4 : 2;
    const int length = 14 + payload.size() + trailer;
    QByteArray body;
    body.append(char(0x00)).append(char(0x1F)).append(char(kind)).append(char(0x00));
    body.append(char(address >> 8)).append(char(address));
    body.append(char(length >> 8)).append(char(length));
    body.append(char(0x00)).append(char(0x00));
    body += payload;
    body += QByteArray(trailer, '\0');
    uint16_t sum = 0;
    for (char c : qAsConst(body))
        sum = uint16_t(sum + uint8_t(c));
    QByteArray out;
    out.append(char(sum >> 8)).append(char(sum));
    out += body;
    out.append(char(sum >> 8)).append(char(sum));
    return out;
}

QByteArray dspMessage(const Elem *elem)
{
    if (!elem)
        return {};
    switch (elem->elemKind()) {
    case KindMixer2: {
        const auto *m = static_cast<const ElemMixer2 *>(elem);
        return record(WORD_RECORD, m->dspAddr(), wordsLE({m->scalar1(), m->scalar2()}));
    }
    case KindMux2Way: {
        const auto *m = static_cast<const ElemMux2Way *>(elem);
        QByteArray payload;
        appendWordLE(payload, uint32_t(m->channel()));
        return record(WORD_RECORD, m->dspAddr(), payload);
    }
    case KindVolumeCtrl: {
        const auto *v = static_cast<const ElemVolumeCtrl *>(elem);
        return record(WORD_RECORD, v->dspAddr(), wordsLE({dbToLinear(v->level())}));
    }
    case KindPolaritySwitch: {
        const auto *p = static_cast<const ElemPolaritySwitch *>(elem);
        return record(WORD_RECORD, p->dspAddr(), wordsLE({p->polarity() ? 1.0 : -1.0}));
    }
    case KindMuteCtrl: {
        const auto *m = static_cast<const ElemMuteCtrl *>(elem);
        return record(WORD_RECORD, m->dspAddr(), wordsLE({m->muted() ? 0.0 : 1.0}));
    }
    case KindMultiplier: {
        const auto *m = static_cast<const ElemMultiplier *>(elem);
        return record(WORD_RECORD, m->dspAddr(), wordsLE({m->multiplier()}));
    }
    case KindFilterBank:
        return bankRecord(*static_cast<const ElemFilterBank *>(elem));
    case KindCrossover: {
        const auto *x = static_cast<const ElemCrossover *>(elem);
        if (x->sections())
            return bankRecord(*x->sections());
        return record(WORD_RECORD, x->dspAddr(), QByteArray());
    }
    case KindLimiter: {
        const auto *lim = static_cast<const ElemLimiter *>(elem);
        const LimiterWords w(*lim);
        QByteArray out = record(
            WORD_RECORD, lim->dspAddr(),
            wordsLE({1.0 - w.eEst, w.eEst, 0.0, 0.0, w.r, 1.0 - w.eAtt, w.eAtt, 1.0 - w.eDec, w.eDec, w.en, w.nen}));
        QByteArray data;
        appendDataWordLE(data, LIMITER_DATA_WORD_1);
        appendDataWordLE(data, w.thresholdWord);
        appendDataWordLE(data, LIMITER_DATA_WORD_3);
        appendDataWordLE(data, LIMITER_DATA_WORD_3);
        out += record(DATA_RECORD, lim->dspDataAddr(), data);
        return out;
    }
    default:
        return {};
    }
}

QByteArray containerRecords(const ElemContainer &c)
{
    QByteArray out;
    for (const ElemGroup *g : {c.crossovers(), c.mux2ways(), c.volumectrls(), c.filterbanks(), c.mixer2s(),
                               c.polarityswitches(), c.multipliers(), c.mutectrls(), c.limiters()}) {
        for (int i = 0; i < g->count(); ++i)
            out += dspMessage(g->at(i));
    }
    return out;
}

QByteArray terminator()
{
    QByteArray out("\x00\x00\x00\x1F", 4);
    out += QByteArray(16, '\0');
    return out;
}

QByteArray masterBlock(const ElemModel &model)
{
    QByteArray out = containerRecords(model);
    if (const ElemOption *option = model.optiongroup()->selectedOption())
        out += containerRecords(*option);
    out += terminator();
    out += terminator();
    return out;
}

} // namespace DspEncoding
