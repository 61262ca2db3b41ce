#include "StageFit.h"

#include "Biquad.h"

#include <nlopt.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Fs = SourceFilter::SampleRate;
constexpr double GridLow = 10.0;
constexpr double GridHigh = 20000.0;
// Points of the grid a fit runs on, and of the grid its result is judged on
// (the import grid's count).
constexpr int FitPoints = 400;
constexpr int JudgePoints = 2000;

double round3(double x)
{
    return std::round(x * 1000.0) / 1000.0 + 0.0;
}

QString hz(double f)
{
    return QString::number(f, 'f', f == std::round(f) ? 0 : 3) + QStringLiteral(" Hz");
}

QString db(double x)
{
    return QString::number(x, 'f', 3) + QStringLiteral(" dB");
}

bool usesQ(int type)
{
    return type == PEQ || type == LPF2 || type == HPF2;
}

bool usesLevel(int type)
{
    return type == PEQ || type == BSHLF || type == TSHLF;
}

// Which parameters of a stage a fit may move.
struct Free {
    bool freq = false;
    bool level = false;
    bool q = false;
    int count() const { return int(freq) + int(level) + int(q); }
};

struct Bounds {
    double fmin, fmax, dBmin, dBmax, qmin, qmax;
};

struct Problem {
    const DeviationGrid *grid;
    StageValues base;
    Free free;
};

StageValues valuesOf(const Problem &p, const double *x)
{
    StageValues v = p.base;
    int i = 0;
    if (p.free.freq)
        v.freq = std::exp(x[i++]);
    if (p.free.level)
        v.level = x[i++];
    if (p.free.q)
        v.q = std::exp(x[i++]);
    return v;
}

double objective(unsigned, const double *x, double *, void *data)
{
    const Problem *p = static_cast<const Problem *>(data);
    return p->grid->maxDeviation(valuesOf(*p, x));
}

// Minimises the largest deviation over the free parameters, within bounds,
// from start. Frequency and Q are searched on a log scale.
StageValues minimax(const DeviationGrid &grid, const StageValues &start, Free free, const Bounds &b)
{
    const int n = free.count();
    if (n == 0)
        return start;
    Problem problem{&grid, start, free};
    std::vector<double> x, lo, hi, step;
    auto add = [&](double value, double low, double high, double dx) {
        lo.push_back(low);
        hi.push_back(high);
        x.push_back(std::min(std::max(value, low), high));
        step.push_back(dx);
    };
    if (free.freq)
        add(std::log(start.freq), std::log(b.fmin), std::log(b.fmax), 0.01);
    if (free.level)
        add(start.level, b.dBmin, b.dBmax, 0.05);
    if (free.q)
        add(std::log(start.q), std::log(b.qmin), std::log(b.qmax), 0.02);

    // Subplex on the maximum itself, started twice: a second start from the
    // first result gets it out of a kink of the maximum where it may stall.
    double best = objective(unsigned(n), x.data(), nullptr, &problem);
    for (int round = 0; round < 2; ++round) {
        nlopt_opt opt = nlopt_create(NLOPT_LN_SBPLX, unsigned(n));
        nlopt_set_lower_bounds(opt, lo.data());
        nlopt_set_upper_bounds(opt, hi.data());
        nlopt_set_min_objective(opt, objective, &problem);
        nlopt_set_initial_step(opt, step.data());
        nlopt_set_xtol_rel(opt, 1e-10);
        nlopt_set_ftol_abs(opt, 1e-9);
        nlopt_set_maxeval(opt, 2000);
        std::vector<double> trial = x;
        double value = best;
        const nlopt_result r = nlopt_optimize(opt, trial.data(), &value);
        nlopt_destroy(opt);
        if (r > 0 && value < best) {
            best = value;
            x = trial;
        }
    }
    return valuesOf(problem, x.data());
}

StageValues rounded(StageValues v)
{
    v.freq = std::round(v.freq);
    v.level = round3(v.level);
    v.q = round3(v.q);
    return v;
}

// The best of the representable values next to v (level and Q one step of
// 0.001 up or down), judged on the grid.
StageValues bestNeighbour(const DeviationGrid &grid, StageValues v, Free free, const Bounds &b, double *deviation)
{
    double best = grid.maxDeviation(v);
    const StageValues centre = v;
    for (int dl = -1; dl <= 1; ++dl) {
        for (int dq = -1; dq <= 1; ++dq) {
            if ((dl && !free.level) || (dq && !free.q) || (!dl && !dq))
                continue;
            StageValues t = centre;
            t.level = round3(centre.level + 0.001 * dl);
            t.q = round3(centre.q + 0.001 * dq);
            if (t.level < b.dBmin || t.level > b.dBmax || t.q < b.qmin || t.q > b.qmax)
                continue;
            const double d = grid.maxDeviation(t);
            if (d < best) {
                best = d;
                v = t;
            }
        }
    }
    *deviation = best;
    return v;
}

} // namespace

double StageLimits::qMin(int)
{
    return 0.1;
}

double StageLimits::qMax(int type)
{
    return type == PEQ ? 150.0 : 2.6;
}

std::vector<double> DeviationGrid::frequencies(int points, const std::vector<double> &around, double q)
{
    // Around each centre: a fit needs a few points across a peak, a verdict
    // the peak of the deviation to far below a thousandth of a dB.
    const int half = points >= JudgePoints ? 400 : 100;
    std::vector<double> f;
    f.reserve(size_t(points) + around.size() * size_t(2 * half + 1));
    const double ratio = std::log(GridHigh / GridLow) / (points - 1);
    for (int i = 0; i < points; ++i)
        f.push_back(GridLow * std::exp(ratio * i));
    // Over eight times the half-power width.
    const double width = std::max(qToBandwidth(std::max(q, 0.05)), 0.002);
    for (const double centre : around) {
        for (int k = -half; k <= half; ++k) {
            const double x = centre * std::pow(2.0, width * 4.0 * k / half);
            if (x >= GridLow && x <= GridHigh)
                f.push_back(x);
        }
    }
    std::sort(f.begin(), f.end());
    return f;
}

DeviationGrid::DeviationGrid(const SourceFilter &source, std::vector<double> freqs) : m_freqs(std::move(freqs))
{
    m_phi.resize(m_freqs.size());
    m_source.resize(m_freqs.size());
    for (size_t i = 0; i < m_freqs.size(); ++i) {
        const double s = std::sin(Pi * m_freqs[i] / Fs);
        m_phi[i] = s * s;
    }
    source.magnitudeDb(m_freqs.data(), m_source.data(), size());
}

double DeviationGrid::maxDeviation(const StageValues &stage) const
{
    const Biquad b(stage.type, stage.freq, stage.level, stage.q);
    // |b0 + b1 z^-1 + b2 z^-2|^2 on the unit circle as a quadratic in
    // phi = sin^2(w/2): exact where the direct form cancels near DC.
    const double b0 = b.B0(), b1 = b.B1(), b2 = b.B2();
    const double a0 = 1.0, a1 = -b.A1(), a2 = -b.A2();
    const double n0 = (b0 + b1 + b2) * (b0 + b1 + b2), n1 = -4.0 * (b0 * b1 + 4.0 * b0 * b2 + b1 * b2),
                 n2 = 16.0 * b0 * b2;
    const double d0 = (a0 + a1 + a2) * (a0 + a1 + a2), d1 = -4.0 * (a0 * a1 + 4.0 * a0 * a2 + a1 * a2),
                 d2 = 16.0 * a0 * a2;
    double worst = 0.0;
    for (size_t i = 0; i < m_phi.size(); ++i) {
        const double p = m_phi[i];
        const double num = n0 + (n1 + n2 * p) * p;
        const double den = d0 + (d1 + d2 * p) * p;
        const double level = 10.0 * std::log10(num / den);
        const double d = std::fabs(level - m_source[i]);
        if (!(d <= worst))
            worst = std::isnan(d) ? HUGE_VAL : d;
    }
    return worst;
}

namespace StageMapping {

int stageType(SourceFilter::Shape shape)
{
    switch (shape) {
    case SourceFilter::Shape::Peaking:
        return PEQ;
    case SourceFilter::Shape::LowShelf:
        return BSHLF;
    case SourceFilter::Shape::HighShelf:
        return TSHLF;
    case SourceFilter::Shape::LowPass:
        return LPF2;
    case SourceFilter::Shape::HighPass:
        return HPF2;
    case SourceFilter::Shape::LowPass1:
        return LPF1;
    case SourceFilter::Shape::HighPass1:
        return HPF1;
    }
    return -1;
}

namespace {

// The Butterworth shelf's corner for a shelf centred on f0 (see derive()).
double shelfCorner(double f0, double gain, bool low)
{
    const double factor = std::pow(10.0, (low ? -1.0 : 1.0) * std::fabs(gain) / 80.0);
    return Fs / Pi * std::atan(std::tan(Pi * f0 / Fs) * factor);
}

} // namespace

bool derive(const SourceFilter &source, StageValues *out)
{
    StageValues v;
    v.type = stageType(source.shape());
    v.freq = source.frequency();
    switch (source.shape()) {
    case SourceFilter::Shape::Peaking:
        v.level = source.gain();
        v.q = source.q() * std::pow(10.0, std::fabs(source.gain()) / 40.0);
        break;
    case SourceFilter::Shape::LowShelf:
    case SourceFilter::Shape::HighShelf:
        if (!source.isButterworthShelf())
            return false;
        v.freq = shelfCorner(source.frequency(), source.gain(), source.shape() == SourceFilter::Shape::LowShelf);
        v.level = source.gain();
        v.q = 0.707;
        break;
    case SourceFilter::Shape::LowPass:
    case SourceFilter::Shape::HighPass:
        v.level = 0.0;
        v.q = source.q();
        break;
    case SourceFilter::Shape::LowPass1:
    case SourceFilter::Shape::HighPass1:
        v.level = 0.0;
        v.q = 0.707;
        break;
    }
    *out = v;
    return true;
}

StageFit fit(const SourceFilter &source, int type, const StageLimits &limits)
{
    StageFit result;
    const bool shelf = type == BSHLF || type == TSHLF;
    Free free;
    free.freq = true;
    free.level = usesLevel(type);
    free.q = usesQ(type);

    // The stage that is the source, or failing that the best one with no
    // limits but the amplifier's own (a first guess from the Butterworth
    // shelf with the source's centre and gain).
    StageValues ideal;
    const bool derived = derive(source, &ideal);
    const std::vector<double> centres = {source.frequency()};
    const DeviationGrid fitGrid(source, DeviationGrid::frequencies(FitPoints, centres, source.q()));
    const Bounds wide{1.0, Fs / 2.0 * 0.999, -100.0, 100.0, 0.01, 1000.0};
    if (!derived) {
        ideal.type = type;
        ideal.freq = shelf ? shelfCorner(source.frequency(), source.gain(), type == BSHLF) : source.frequency();
        ideal.level = source.gain();
        ideal.q = 0.707;
        ideal = minimax(fitGrid, ideal, free, wide);
    }
    ideal.type = type;

    // Parameters outside the limits are set to the limit and stay there.
    Bounds b{limits.fmin, limits.fmax, limits.dBmin, limits.dBmax, StageLimits::qMin(type), StageLimits::qMax(type)};
    StageValues start = ideal;
    bool clamped = false;
    auto clamp = [&](double asked, double low, double high, double *value, bool *isFree, const QString &what,
                     QString (*show)(double)) {
        if (asked >= low && asked <= high)
            return;
        *value = asked < low ? low : high;
        *isFree = false;
        clamped = true;
        result.notes << QStringLiteral("%1 %2 asked, %3 set").arg(what, show(asked), show(*value));
    };
    clamp(ideal.freq, b.fmin, b.fmax, &start.freq, &free.freq, QStringLiteral("frequency"), hz);
    if (usesLevel(type))
        clamp(ideal.level, b.dBmin, b.dBmax, &start.level, &free.level, QStringLiteral("level"), db);
    if (usesQ(type)) {
        clamp(ideal.q, b.qmin, b.qmax, &start.q, &free.q, QStringLiteral("Q"),
              [](double x) { return QString::number(x, 'f', 3); });
    }
    if (clamped)
        start = minimax(fitGrid, start, free, b);

    // Whole Hz: the neighbours of the frequency within the limits, each with
    // its level and Q fitted again, judged on the full grid.
    std::vector<double> candidates;
    const double lowest = std::ceil(b.fmin - 1e-9);
    const double highest = std::floor(b.fmax + 1e-9);
    for (const double f : {std::floor(start.freq), std::ceil(start.freq)}) {
        const double c = std::min(std::max(f, lowest), highest);
        if (std::find(candidates.begin(), candidates.end(), c) == candidates.end())
            candidates.push_back(c);
    }
    Free others = free;
    others.freq = false;
    bool first = true;
    for (const double f : candidates) {
        const std::vector<double> around = {source.frequency(), f};
        const DeviationGrid judge(source,
                                  DeviationGrid::frequencies(JudgePoints, around, std::max(source.q(), start.q)));
        StageValues v = start;
        v.freq = f;
        double deviation = 0.0;
        StageValues r = bestNeighbour(judge, rounded(v), others, b, &deviation);
        if (deviation > ExactTolerance && others.count() > 0) {
            const std::vector<double> aroundFit = {source.frequency(), f};
            const DeviationGrid grid(source, DeviationGrid::frequencies(FitPoints, aroundFit, source.q()));
            double refitDeviation = 0.0;
            const StageValues refit = bestNeighbour(judge, rounded(minimax(grid, v, others, b)), others, b,
                                                    &refitDeviation);
            if (refitDeviation < deviation) {
                r = refit;
                deviation = refitDeviation;
            }
        }
        if (first || deviation < result.maxDeviation) {
            result.values = r;
            result.maxDeviation = deviation;
            first = false;
        }
    }
    result.values.type = type;
    if (!usesQ(type))
        result.values.q = 0.707;
    if (!usesLevel(type))
        result.values.level = 0.0;

    if (clamped) {
        result.status = StageFit::Status::Clamped;
    } else if (result.maxDeviation <= ExactTolerance) {
        result.status = StageFit::Status::Exact;
    } else {
        result.status = StageFit::Status::Approximated;
        const bool fractional = std::fabs(start.freq - std::round(start.freq)) > 1e-9;
        if (!derived) {
            result.notes << QStringLiteral("no amplifier stage has this exact shape");
        } else if (fractional && shelf) {
            result.notes << QStringLiteral("corner %1 set as %2").arg(hz(start.freq), hz(result.values.freq));
        } else if (fractional) {
            result.notes << QStringLiteral(
                                "Fc %1 is not whole: with REW's equaliser frequency resolution at 1 Hz "
                                "the import is exact")
                                .arg(hz(start.freq));
        }
    }
    return result;
}

bool specForStage(const StageValues &stage, FilterSpec *out, QString *why)
{
    FilterSpec f;
    f.on = true;
    f.hasFrequency = true;
    f.frequency = stage.freq;
    switch (stage.type) {
    case PEQ:
        f.family = FilterSpec::Family::Peaking;
        f.typeText = QStringLiteral("PK");
        f.hasGain = f.hasQ = true;
        f.gain = stage.level;
        f.q = stage.q / std::pow(10.0, std::fabs(stage.level) / 40.0);
        break;
    case BSHLF:
    case TSHLF: {
        const bool low = stage.type == BSHLF;
        f.family = low ? FilterSpec::Family::LowShelf : FilterSpec::Family::HighShelf;
        f.typeText = low ? QStringLiteral("LSC") : QStringLiteral("HSC");
        f.hasGain = f.hasQ = true;
        f.gain = stage.level;
        f.q = SourceFilter::ButterworthQ;
        // The centre whose Butterworth shelf has this corner (derive() backwards).
        const double factor = std::pow(10.0, (low ? 1.0 : -1.0) * std::fabs(stage.level) / 80.0);
        f.frequency = Fs / Pi * std::atan(std::tan(Pi * stage.freq / Fs) * factor);
        break;
    }
    case LPF2:
    case HPF2:
        f.family = stage.type == LPF2 ? FilterSpec::Family::LowPass : FilterSpec::Family::HighPass;
        f.typeText = stage.type == LPF2 ? QStringLiteral("LPQ") : QStringLiteral("HPQ");
        f.hasQ = true;
        f.q = stage.q;
        if (stage.level != 0.0) {
            *why = QStringLiteral("%1 with %2 has no form in filter text")
                       .arg(filterTypeName(stage.type), db(stage.level));
            return false;
        }
        break;
    case LPF1:
    case HPF1:
        f.family = stage.type == LPF1 ? FilterSpec::Family::LowPass : FilterSpec::Family::HighPass;
        f.typeText = stage.type == LPF1 ? QStringLiteral("LP1") : QStringLiteral("HP1");
        f.order = 1;
        if (stage.level != 0.0) {
            *why = QStringLiteral("%1 with %2 has no form in filter text")
                       .arg(filterTypeName(stage.type), db(stage.level));
            return false;
        }
        break;
    case FLAT:
        if (stage.level == 0.0) {
            why->clear();
            return false;
        }
        *why = QStringLiteral("FLAT %1 has no form in filter text").arg(db(stage.level));
        return false;
    default:
        *why = QStringLiteral("%1 has no form in filter text").arg(filterTypeName(stage.type));
        return false;
    }
    *out = f;
    return true;
}

} // namespace StageMapping
