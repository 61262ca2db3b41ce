#include "EqFit.h"

#include "CascadeResponse.h"
#include "PowerQuadratic.h"

#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// 10 log10(x) = DbPerNeper ln(x).
constexpr double DbPerNeper = 4.3429448190325182;

// The optimiser works on ln f, gain / GainScale and ln q: steps of about the
// same weight in each, and frequency and Q on the ratio scale they act on.
constexpr int VarsPerStage = 3;
constexpr double GainScale = 10.0;
enum Var { LnFreq = 0, Gain = 1, LnQ = 2 };
constexpr unsigned AllVars = 0x7;
constexpr unsigned GainAndQ = (1u << Gain) | (1u << LnQ);

// Central-difference step for the derivatives of a stage's response, in the
// optimiser's variables: small enough for an error of about 1e-10, large
// enough that the rounding of the coefficients (about 1e-16 of terms that
// cancel to 1e-6 at 15 Hz) costs less than 1e-5 of a derivative.
constexpr double DiffStep = 1e-5;

// The boost limit is held this far below while searching, so that rounding
// and the frequencies between the check points rarely need the final repair.
constexpr double BoostMargin = 0.02;
// A point counts as within the limit up to this much above it (dB).
constexpr double BoostTolerance = 1e-9;
// Check points whose level lies further than this below the limit are left
// out of a search until a result reaches them.
constexpr double ActiveBand = 4.0;
// Check points: log spaced at this ratio step, a little finer than the import grid.
constexpr double CheckStep = 0.004;

// Curve values the curve file reader accepts; anything outside is no curve.
constexpr double CurveFreqMax = 50000.0;
constexpr double CurveLevelMin = -500.0;
constexpr double CurveLevelMax = 200.0;
// A levelled target further than this from the measurement on average
// cannot be meant: no EQ makes that up.
constexpr double MaxMeanCorrection = 40.0;

// Stages are placed no lower than half the range's start and no higher than
// twice its end, nor above 0.45 of the sample rate.
constexpr double TopStageFrequency = 0.45 * SAMPLE_RATE;

// Deviations smaller than this (dB) are not worth a stage.
constexpr double SmallestDeviation = 0.05;
// A boost must be this much larger than a cut to be corrected first: cuts
// cost no headroom and do not chase nulls.
constexpr double BoostPreference = 0.7;
// Half-width in points of the smoothing that picks where a stage goes, about
// a fortieth of an octave on the import grid: noise does not draw stages.
constexpr int PickSmoothing = 3;
constexpr double BaselineQ = 4.0;
// A stage whose removal costs less than this (dB RMS, all removals together)
// is left neutral: fewer stages to read, to adjust by hand and to send.
constexpr double IdleStageTolerance = 0.005;

// Evaluation budgets (objective evaluations) of the searches.
constexpr int StageEvaluations = 80;
constexpr int SettleEvaluations = 40;
constexpr int JointEvaluations = 150;
constexpr int ExchangeEvaluations = 60;
// Exchanges tried at most, each a joint refinement: they buy less than they cost after that.
constexpr int ExchangeRounds = 3;
constexpr int GridEvaluations = 120;
constexpr int NeighbourEvaluations = 30;

double roundTo3(double x)
{
    return std::round(x * 1000.0) / 1000.0;
}

struct Quad {
    double c0 = 0.0, c1 = 0.0, c2 = 0.0;
    double at(double phi) const { return c0 + phi * (c1 + phi * c2); }
};

Quad quadOf(const PowerQuadratic &p)
{
    return {p.c0, p.c1, p.c2};
}

// A PEQ stage's squared numerator and denominator magnitudes and their
// derivatives by the optimiser's variables, from the amplifier's own design.
struct StageShape {
    Quad num, den;
    Quad dnum[VarsPerStage], dden[VarsPerStage];
};

void designQuads(const double *p, Quad *num, Quad *den)
{
    const Biquad b(PEQ, std::exp(p[LnFreq]), p[Gain] * GainScale, std::exp(p[LnQ]));
    *num = quadOf(PowerQuadratic::numerator(b.B0(), b.B1(), b.B2()));
    *den = quadOf(PowerQuadratic::denominator(b.A1(), b.A2()));
}

StageShape shapeOf(const double *p, bool derivatives)
{
    StageShape s;
    designQuads(p, &s.num, &s.den);
    if (!derivatives)
        return s;
    for (int v = 0; v < VarsPerStage; ++v) {
        double hi[VarsPerStage] = {p[0], p[1], p[2]};
        double lo[VarsPerStage] = {p[0], p[1], p[2]};
        hi[v] += DiffStep;
        lo[v] -= DiffStep;
        Quad nh, dh, nl, dl;
        designQuads(hi, &nh, &dh);
        designQuads(lo, &nl, &dl);
        const double k = 0.5 / DiffStep;
        s.dnum[v] = {(nh.c0 - nl.c0) * k, (nh.c1 - nl.c1) * k, (nh.c2 - nl.c2) * k};
        s.dden[v] = {(dh.c0 - dl.c0) * k, (dh.c1 - dl.c1) * k, (dh.c2 - dl.c2) * k};
    }
    return s;
}

// A set of frequencies with what is fixed there: the level the fitted
// stages should make (fit points) or the level that kept stages already
// make (check points).
struct PointSet {
    std::vector<double> freq;
    std::vector<double> phi;
    std::vector<double> value;
    int size() const { return int(phi.size()); }
};

// Levels of the stages `shapes` at the points, added to `fixed`; with
// `derivatives`, d[(t * 3 + v) * n + i] is the derivative of stage t's level
// at point i by its variable v.
void evaluate(const std::vector<StageShape> &shapes, const PointSet &points, const double *fixed, double *levels,
              std::vector<double> *derivatives, std::vector<double> &num, std::vector<double> &den)
{
    const int n = points.size();
    const double *phi = points.phi.data();
    num.assign(size_t(n), 1.0);
    den.assign(size_t(n), 1.0);
    // 1/N and 1/D of the stage at hand, for its derivatives.
    thread_local std::vector<double> invNum, invDen;
    if (derivatives) {
        derivatives->resize(shapes.size() * VarsPerStage * size_t(n));
        invNum.resize(size_t(n));
        invDen.resize(size_t(n));
    }
    for (size_t t = 0; t < shapes.size(); ++t) {
        const StageShape &s = shapes[t];
        for (int i = 0; i < n; ++i) {
            const double sn = std::max(s.num.at(phi[i]), 1e-300);
            const double sd = s.den.at(phi[i]);
            num[size_t(i)] *= sn;
            den[size_t(i)] *= sd;
            if (derivatives) {
                invNum[size_t(i)] = 1.0 / sn;
                invDen[size_t(i)] = 1.0 / sd;
            }
        }
        if (!derivatives)
            continue;
        for (int v = 0; v < VarsPerStage; ++v) {
            double *d = derivatives->data() + (t * VarsPerStage + size_t(v)) * size_t(n);
            const Quad &dn = s.dnum[v];
            const Quad &dd = s.dden[v];
            for (int i = 0; i < n; ++i) {
                const double p = phi[i];
                d[i] = DbPerNeper * (dn.at(p) * invNum[size_t(i)] - dd.at(p) * invDen[size_t(i)]);
            }
        }
    }
    for (int i = 0; i < n; ++i)
        levels[i] = fixed[i] + DbPerNeper * std::log(num[size_t(i)] / den[size_t(i)]);
}

// Everything the search needs, made once from the input.
struct Problem {
    PointSet fit;   // value: the level the fitted stages should make there
    PointSet check; // value: the level of the kept stages there
    std::vector<double> keptAtFit;
    double limit = 0.0; // the boost limit less the margin
    double lo[VarsPerStage] = {};
    double hi[VarsPerStage] = {};
    int freqLow = 0; // whole Hz a stage may take
    int freqHigh = 0;
    double gainLow = 0.0; // dB, on the three-decimal grid
    double gainHigh = 0.0;
    double qLow = 0.0;
    double qHigh = 0.0;
    int stageCount = 0;
};

class Fitter
{
public:
    // Progress is reported from `from` (start) to `to` (done).
    Fitter(const Problem &problem, const EqFitControl &control, double from, double to)
        : m_pb(problem), m_control(control), m_progressFrom(from), m_progressSpan(to - from)
    {}

    std::vector<double> params; // VarsPerStage per stage

    int stageCount() const { return int(params.size()) / VarsPerStage; }
    bool stopRequested() const { return m_control.stop && m_control.stop->load(); }

    // The summed level of all stages at the fit points or the check points.
    std::vector<double> levels(const PointSet &points, int skipStage = -1)
    {
        std::vector<StageShape> shapes;
        for (int k = 0; k < stageCount(); ++k) {
            if (k != skipStage)
                shapes.push_back(shapeOf(&params[size_t(k) * VarsPerStage], false));
        }
        std::vector<double> zero(size_t(points.size()), 0.0), out(size_t(points.size()));
        evaluate(shapes, points, zero.data(), out.data(), nullptr, m_num, m_den);
        return out;
    }

    double meanSquare(const std::vector<double> &fitLevels) const
    {
        double sum = 0.0;
        for (int i = 0; i < m_pb.fit.size(); ++i) {
            const double e = fitLevels[size_t(i)] - m_pb.fit.value[size_t(i)];
            sum += e * e;
        }
        return sum / m_pb.fit.size();
    }

    double objective(int skipStage = -1) { return meanSquare(levels(m_pb.fit, skipStage)); }

    // How far the combined level rises above the search limit at the check points (<= 0: within).
    double violation()
    {
        const std::vector<double> l = levels(m_pb.check);
        double worst = -1e300;
        for (int j = 0; j < m_pb.check.size(); ++j)
            worst = std::max(worst, l[size_t(j)] + m_pb.check.value[size_t(j)] - m_pb.limit);
        return worst;
    }

    // Searches the variables in `mask` of the stages `active` (the others
    // stay), within the bounds and the boost limit, from the current
    // parameters; keeps the best point within the limit (or, when none is,
    // the one closest to it).
    void optimise(const std::vector<int> &active, unsigned mask, int maxEvaluations);

    // The residual on the fit points: what the stages still have to make.
    std::vector<double> residual()
    {
        const std::vector<double> l = levels(m_pb.fit);
        std::vector<double> r(l.size());
        for (size_t i = 0; i < l.size(); ++i)
            r[i] = m_pb.fit.value[i] - l[i];
        return r;
    }

    // Adds a stage where the deviation is largest; false when none is worth one.
    bool placeStage(bool baseline);

    void progress(double fraction)
    {
        if (!m_control.progress)
            return;
        EqFitProgress p;
        p.fraction = m_progressFrom + m_progressSpan * fraction;
        p.rmsDb = std::sqrt(objective());
        p.stages = stageCount();
        m_control.progress(p);
    }

private:
    struct Search;
    static double objectiveCallback(unsigned n, const double *x, double *grad, void *data);
    static void constraintCallback(unsigned m, double *result, unsigned n, const double *x, double *grad, void *data);

    const Problem &m_pb;
    const EqFitControl &m_control;
    const double m_progressFrom;
    const double m_progressSpan;
    std::vector<double> m_num, m_den;
};

// One run of the optimiser over some of the variables.
struct Fitter::Search {
    Fitter *fitter = nullptr;
    nlopt_opt opt = nullptr;
    std::vector<int> active;
    std::vector<std::pair<int, int>> vars; // (stage, variable) of each optimiser variable
    std::vector<int> column;               // per active stage and variable: optimiser column or -1
    std::vector<double> fixedFit;          // levels of the other stages at the fit points
    PointSet check;                        // check points searched; value: kept + other stages
    std::vector<double> base;              // full parameters, variables of x written over

    // The last evaluation, shared by the objective and the constraints.
    std::vector<double> lastX;
    bool lastHasDerivatives = false;
    double lastObjective = 0.0;
    std::vector<double> lastGrad;
    std::vector<double> checkLevels;
    std::vector<double> checkDerivatives;
    std::vector<double> fitLevels;
    std::vector<double> fitDerivatives;

    double bestObjective = HUGE_VAL;
    double bestViolation = HUGE_VAL;
    std::vector<double> best;

    void evaluateAt(const double *x, bool derivatives)
    {
        const size_t n = vars.size();
        if (lastX.size() == n && std::equal(lastX.begin(), lastX.end(), x) && (lastHasDerivatives || !derivatives))
            return;
        lastX.assign(x, x + n);
        lastHasDerivatives = derivatives;
        std::vector<double> p = base;
        for (size_t c = 0; c < n; ++c)
            p[size_t(vars[c].first) * VarsPerStage + size_t(vars[c].second)] = x[c];
        std::vector<StageShape> shapes;
        for (int k : active)
            shapes.push_back(shapeOf(&p[size_t(k) * VarsPerStage], derivatives));

        const PointSet &fit = fitter->m_pb.fit;
        const int nf = fit.size();
        fitLevels.resize(size_t(nf));
        evaluate(shapes, fit, fixedFit.data(), fitLevels.data(), derivatives ? &fitDerivatives : nullptr, fitter->m_num,
                 fitter->m_den);
        double sum = 0.0;
        for (int i = 0; i < nf; ++i) {
            const double e = fitLevels[size_t(i)] - fit.value[size_t(i)];
            fitLevels[size_t(i)] = e; // from here on: the error
            sum += e * e;
        }
        lastObjective = sum / nf;
        lastGrad.assign(n, 0.0);
        if (derivatives) {
            for (size_t c = 0; c < n; ++c) {
                const size_t t = size_t(std::find(active.begin(), active.end(), vars[c].first) - active.begin());
                const double *d = fitDerivatives.data() + (t * VarsPerStage + size_t(vars[c].second)) * size_t(nf);
                double g = 0.0;
                for (int i = 0; i < nf; ++i)
                    g += fitLevels[size_t(i)] * d[i];
                lastGrad[c] = 2.0 * g / nf;
            }
        }
        const int nc = check.size();
        checkLevels.resize(size_t(nc));
        if (nc > 0)
            evaluate(shapes, check, check.value.data(), checkLevels.data(), derivatives ? &checkDerivatives : nullptr,
                     fitter->m_num, fitter->m_den);
        double worst = -HUGE_VAL;
        for (int j = 0; j < nc; ++j) {
            checkLevels[size_t(j)] -= fitter->m_pb.limit;
            worst = std::max(worst, checkLevels[size_t(j)]);
        }
        const double violation = std::max(worst, 0.0);
        const bool better = violation <= BoostTolerance
            ? (bestViolation > BoostTolerance || lastObjective < bestObjective)
            : violation < bestViolation;
        if (better) {
            bestObjective = lastObjective;
            bestViolation = violation;
            best = p;
        }
    }
};

double Fitter::objectiveCallback(unsigned, const double *x, double *grad, void *data)
{
    auto *s = static_cast<Search *>(data);
    if (s->fitter->stopRequested())
        nlopt_force_stop(s->opt);
    s->evaluateAt(x, grad != nullptr);
    if (grad)
        std::copy(s->lastGrad.begin(), s->lastGrad.end(), grad);
    return s->lastObjective;
}

void Fitter::constraintCallback(unsigned m, double *result, unsigned n, const double *x, double *grad, void *data)
{
    auto *s = static_cast<Search *>(data);
    s->evaluateAt(x, grad != nullptr);
    const size_t nc = size_t(m);
    std::copy(s->checkLevels.begin(), s->checkLevels.begin() + long(nc), result);
    if (!grad)
        return;
    for (size_t c = 0; c < size_t(n); ++c) {
        const size_t t = size_t(std::find(s->active.begin(), s->active.end(), s->vars[c].first) - s->active.begin());
        const double *d = s->checkDerivatives.data() + (t * VarsPerStage + size_t(s->vars[c].second)) * nc;
        for (size_t j = 0; j < nc; ++j)
            grad[j * n + c] = d[j];
    }
}

void Fitter::optimise(const std::vector<int> &active, unsigned mask, int maxEvaluations)
{
    if (active.empty() || stopRequested())
        return;
    Search s;
    s.fitter = this;
    s.active = active;
    for (int k : active) {
        for (int v = 0; v < VarsPerStage; ++v) {
            if (mask & (1u << v))
                s.vars.push_back({k, v});
        }
    }
    if (s.vars.empty())
        return;

    // What the other stages contribute stays the same during the search.
    std::vector<StageShape> others;
    for (int k = 0; k < stageCount(); ++k) {
        if (std::find(active.begin(), active.end(), k) == active.end())
            others.push_back(shapeOf(&params[size_t(k) * VarsPerStage], false));
    }
    s.fixedFit.resize(size_t(m_pb.fit.size()));
    {
        std::vector<double> zero(size_t(m_pb.fit.size()), 0.0);
        evaluate(others, m_pb.fit, zero.data(), s.fixedFit.data(), nullptr, m_num, m_den);
    }
    std::vector<double> fixedCheck(size_t(m_pb.check.size()));
    evaluate(others, m_pb.check, m_pb.check.value.data(), fixedCheck.data(), nullptr, m_num, m_den);
    const std::vector<double> allCheck = levels(m_pb.check);

    // The check points near the limit now; points a result reaches beyond
    // that are added and the search runs on from there.
    std::vector<char> inSearch(size_t(m_pb.check.size()), 0);
    auto include = [&](int j) {
        for (int i = std::max(0, j - 2); i <= std::min(m_pb.check.size() - 1, j + 2); ++i)
            inSearch[size_t(i)] = 1;
    };
    for (int j = 0; j < m_pb.check.size(); ++j) {
        if (allCheck[size_t(j)] + m_pb.check.value[size_t(j)] > m_pb.limit - ActiveBand)
            include(j);
    }

    std::vector<double> lb, ub;
    for (const auto &v : s.vars) {
        lb.push_back(m_pb.lo[v.second]);
        ub.push_back(m_pb.hi[v.second]);
    }

    for (int round = 0; round < 4; ++round) {
        s.check = PointSet();
        for (int j = 0; j < m_pb.check.size(); ++j) {
            if (inSearch[size_t(j)]) {
                s.check.phi.push_back(m_pb.check.phi[size_t(j)]);
                s.check.value.push_back(fixedCheck[size_t(j)]);
            }
        }
        s.base = params;
        s.lastX.clear();
        s.bestObjective = HUGE_VAL;
        s.bestViolation = HUGE_VAL;
        s.best.clear();

        std::vector<double> x;
        for (const auto &v : s.vars)
            x.push_back(std::clamp(params[size_t(v.first) * VarsPerStage + size_t(v.second)], m_pb.lo[v.second],
                                   m_pb.hi[v.second]));

        s.opt = nlopt_create(NLOPT_LD_SLSQP, unsigned(x.size()));
        nlopt_set_lower_bounds(s.opt, lb.data());
        nlopt_set_upper_bounds(s.opt, ub.data());
        nlopt_set_min_objective(s.opt, &Fitter::objectiveCallback, &s);
        if (s.check.size() > 0) {
            const std::vector<double> tol(size_t(s.check.size()), 1e-9);
            nlopt_add_inequality_mconstraint(s.opt, unsigned(s.check.size()), &Fitter::constraintCallback, &s,
                                             tol.data());
        }
        nlopt_set_ftol_rel(s.opt, 1e-7);
        nlopt_set_ftol_abs(s.opt, 1e-9);
        nlopt_set_xtol_rel(s.opt, 1e-6);
        nlopt_set_maxeval(s.opt, maxEvaluations);
        double minimum = 0.0;
        // Every outcome (converged, out of evaluations, a stop, a failed
        // line search) leaves the best point seen in s.best.
        nlopt_optimize(s.opt, x.data(), &minimum);
        nlopt_destroy(s.opt);
        s.opt = nullptr;
        if (s.best.empty())
            return;
        // A result never worse than where the search began: the start is
        // among the points it evaluated first, unless the bounds moved it.
        params = s.best;
        if (stopRequested())
            return;

        // Points outside the search that the result pushed over the limit.
        const std::vector<double> after = levels(m_pb.check);
        bool added = false;
        for (int j = 0; j < m_pb.check.size(); ++j) {
            if (!inSearch[size_t(j)] && after[size_t(j)] + m_pb.check.value[size_t(j)] > m_pb.limit + BoostTolerance) {
                include(j);
                added = true;
            }
        }
        if (!added)
            return;
    }
}

bool Fitter::placeStage(bool baseline)
{
    const std::vector<double> r = residual();
    const std::vector<double> placed = levels(m_pb.fit);
    const int n = m_pb.fit.size();

    // Room left for a boost at each fit point.
    std::vector<double> headroom(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        headroom[size_t(i)] = m_pb.limit - (m_pb.keptAtFit[size_t(i)] + placed[size_t(i)]);

    std::vector<double> picked = r;
    if (!baseline) {
        for (int i = 0; i < n; ++i) {
            const int a = std::max(0, i - PickSmoothing);
            const int b = std::min(n - 1, i + PickSmoothing);
            picked[size_t(i)] = std::accumulate(r.begin() + a, r.begin() + b + 1, 0.0) / (b - a + 1);
        }
    }

    int at = -1;
    double bestScore = SmallestDeviation;
    for (int i = 0; i < n; ++i) {
        const double v = picked[size_t(i)];
        double score = std::abs(v);
        if (!baseline && v > 0.0)
            score = std::min(v, headroom[size_t(i)]) * BoostPreference;
        if (score > bestScore) {
            bestScore = score;
            at = i;
        }
    }
    if (at < 0)
        return false;

    const double v = picked[size_t(at)];
    double gain = std::clamp(v, m_pb.gainLow, m_pb.gainHigh);
    double q = BaselineQ;
    if (!baseline) {
        if (v > 0.0)
            gain = std::min(gain, std::max(headroom[size_t(at)], 0.0));
        // Q from the width of the deviation at half its height.
        int a = at;
        while (a > 0 && picked[size_t(a - 1)] * v > 0.0 && std::abs(picked[size_t(a - 1)]) > 0.5 * std::abs(v))
            --a;
        int b = at;
        while (b < n - 1 && picked[size_t(b + 1)] * v > 0.0 && std::abs(picked[size_t(b + 1)]) > 0.5 * std::abs(v))
            ++b;
        const double f0 = m_pb.fit.freq[size_t(at)];
        double lower = std::log(f0 / m_pb.fit.freq[size_t(a)]);
        double upper = std::log(m_pb.fit.freq[size_t(b)] / f0);
        // A deviation cut off by the range's end is taken as symmetric.
        if (a == 0)
            lower = upper;
        if (b == n - 1)
            upper = lower;
        const double octaves = std::max((lower + upper) / std::log(2.0), 0.02);
        q = std::clamp(bandwidthToQ(octaves), 0.3, 40.0);
    }
    const double f = std::clamp(m_pb.fit.freq[size_t(at)], double(m_pb.freqLow), double(m_pb.freqHigh));
    params.push_back(std::log(f));
    params.push_back(gain / GainScale);
    params.push_back(std::log(std::clamp(q, m_pb.qLow, m_pb.qHigh)));
    optimise({stageCount() - 1}, AllVars, StageEvaluations);
    return true;
}

// --- preparing the problem ------------------------------------------------------------------

bool curveIsReadable(const QVector<double> &freqs, const QVector<double> &levels)
{
    if (freqs.size() != levels.size())
        return false;
    for (int i = 0; i < freqs.size(); ++i) {
        const double f = freqs.at(i);
        const double l = levels.at(i);
        if (!std::isfinite(f) || !std::isfinite(l) || f <= 0.0 || f > CurveFreqMax || l < CurveLevelMin
            || l > CurveLevelMax)
            return false;
        if (i > 0 && !(f > freqs.at(i - 1)))
            return false;
    }
    return true;
}

// The level of a curve at f, linearly interpolated in log frequency (f within the curve).
double levelAt(const QVector<double> &freqs, const QVector<double> &levels, double f)
{
    const auto it = std::lower_bound(freqs.begin(), freqs.end(), f);
    const int j = int(it - freqs.begin());
    if (j >= freqs.size())
        return levels.last();
    if (freqs.at(j) == f || j == 0)
        return levels.at(j);
    const double f0 = freqs.at(j - 1);
    const double f1 = freqs.at(j);
    return levels.at(j - 1) + std::log(f / f0) * (levels.at(j) - levels.at(j - 1)) / std::log(f1 / f0);
}

QString hz(double f)
{
    return QString::number(f, 'g', 6);
}

QString rangeText(double from, double to)
{
    return hz(from) + QLatin1Char('-') + hz(to) + QLatin1String(" Hz");
}

// The levels in dB of a list of biquads at the frequencies (the plot's evaluation).
std::vector<double> cascadeLevels(const QVector<Biquad> &stages, const std::vector<double> &freqs)
{
    std::vector<double> out(freqs.size(), 0.0);
    if (stages.isEmpty() || freqs.empty())
        return out;
    CascadeResponse cascade(freqs.data(), int(freqs.size()), SAMPLE_RATE);
    for (const Biquad &b : stages)
        cascade.add(b);
    cascade.writeDb(out.data());
    return out;
}

struct Peak {
    double freq = 0.0;
    double level = -HUGE_VAL;
};

double levelOf(const QVector<Biquad> &stages, double f)
{
    const double phi = PowerQuadratic::phiAt(f, SAMPLE_RATE);
    double num = 1.0, den = 1.0;
    for (const Biquad &b : stages) {
        num *= PowerQuadratic::numerator(b.B0(), b.B1(), b.B2()).at(phi);
        den *= PowerQuadratic::denominator(b.A1(), b.A2()).at(phi);
    }
    return DbPerNeper * std::log(num / den);
}

Peak findPeak(const QVector<Biquad> &stages)
{
    Peak peak;
    if (stages.isEmpty()) {
        peak.level = 0.0;
        return peak;
    }
    // A scan at 0.1 % steps from 1 Hz to just below half the sample rate,
    // then a golden-section search around each local maximum near the top:
    // even a Q 150 peak (0.7 % wide) is found to far below 0.001 dB.
    constexpr double Step = 0.001;
    const double top = 0.4999 * SAMPLE_RATE;
    std::vector<double> freqs;
    for (double f = 1.0; f < top; f *= 1.0 + Step)
        freqs.push_back(f);
    const std::vector<double> l = cascadeLevels(stages, freqs);
    const double scanTop = *std::max_element(l.begin(), l.end());
    for (size_t i = 0; i < l.size(); ++i) {
        const bool localMax = (i == 0 || l[i] >= l[i - 1]) && (i + 1 == l.size() || l[i] >= l[i + 1]);
        if (!localMax || l[i] < scanTop - 0.5)
            continue;
        double a = freqs[i > 0 ? i - 1 : i];
        double b = freqs[i + 1 < l.size() ? i + 1 : i];
        const double g = 0.6180339887498949;
        for (int it = 0; it < 40 && b - a > 1e-9 * b; ++it) {
            const double c = b - g * (b - a);
            const double d = a + g * (b - a);
            if (levelOf(stages, c) >= levelOf(stages, d))
                b = d;
            else
                a = c;
        }
        const double f = 0.5 * (a + b);
        const double level = std::max(levelOf(stages, f), l[i]);
        if (level > peak.level) {
            peak.level = level;
            peak.freq = level == l[i] ? freqs[i] : f;
        }
    }
    return peak;
}

struct Prepared {
    bool ok = false;
    QString error;
    Problem problem;
    double from = 0.0;
    double to = 0.0;
    double level = 0.0;
    double rmsBefore = 0.0;
    double maxBoost = 0.0;
    std::vector<double> baseAtFit;   // predicted level without any fitted stage
    std::vector<double> targetAtFit; // the moved target
};

Prepared refuse(const QString &message)
{
    Prepared p;
    p.error = message;
    return p;
}

Prepared prepare(const EqFitInput &in)
{
    if (in.measuredFreqs.size() != in.measuredLevels.size()
        || (!in.eqAtImport.isEmpty() && in.eqAtImport.size() != in.measuredLevels.size())
        || !curveIsReadable(in.measuredFreqs, in.measuredLevels))
        return refuse(
            QStringLiteral("ERROR: The measured curve holds a frequency or level that is not a number, out "
                           "of range (0-50000 Hz, -500-200 dB) or out of order."));
    for (double x : in.eqAtImport) {
        if (!std::isfinite(x))
            return refuse(QStringLiteral("ERROR: The EQ recorded with the measured curve is not a number."));
    }
    if (!curveIsReadable(in.targetFreqs, in.targetLevels))
        return refuse(
            QStringLiteral("ERROR: The target curve holds a frequency or level that is not a number, out of "
                           "range (0-50000 Hz, -500-200 dB) or out of order."));
    if (!in.peqAllowed)
        return refuse(
            QStringLiteral("ERROR: The bank's stage types do not include PEQ; Auto EQ sets PEQ stages only."));
    if (in.stageCount < 1)
        return refuse(QStringLiteral("ERROR: No stage of the bank is free for Auto EQ."));
    if (!std::isfinite(in.maxBoostDb) || in.maxBoostDb < 0.0)
        return refuse(QStringLiteral("ERROR: The largest boost must be 0 dB or more."));
    const bool levelGiven = !std::isnan(in.targetLevelDb);
    if (levelGiven && !std::isfinite(in.targetLevelDb))
        return refuse(QStringLiteral("ERROR: The target level is not a number."));
    if (in.measuredFreqs.isEmpty() || in.targetFreqs.isEmpty())
        return refuse(QStringLiteral("ERROR: Auto EQ needs a measured and a target curve with at least %1 points in "
                                     "the range.")
                          .arg(EqFitMinimumPoints));

    Prepared p;
    const bool fromGiven = !std::isnan(in.from);
    const bool toGiven = !std::isnan(in.to);
    p.from = fromGiven ? in.from
                       : std::ceil(std::max({in.defaultFrom, in.measuredFreqs.first(), in.targetFreqs.first()}));
    p.to = toGiven ? in.to : std::floor(std::min({in.defaultTo, in.measuredFreqs.last(), in.targetFreqs.last()}));
    if ((fromGiven && !(std::isfinite(p.from) && p.from > 0.0)) || (toGiven && !(std::isfinite(p.to) && p.to > 0.0))
        || (fromGiven && toGiven && p.from >= p.to))
        return refuse(QStringLiteral("ERROR: The frequency range is empty."));
    if (p.from >= p.to)
        return refuse(QStringLiteral("ERROR: The measured and the target curve have no data in common within %1.")
                          .arg(rangeText(fromGiven ? p.from : in.defaultFrom, toGiven ? p.to : in.defaultTo)));

    // Points of each curve in the range; the fit uses the measured points
    // where the target has data too.
    auto countIn = [&](const QVector<double> &f) {
        return int(std::count_if(f.begin(), f.end(), [&](double x) { return x >= p.from && x <= p.to; }));
    };
    const int measuredPoints = countIn(in.measuredFreqs);
    const int targetPoints = countIn(in.targetFreqs);
    if (measuredPoints < EqFitMinimumPoints || targetPoints < EqFitMinimumPoints) {
        const bool measured = measuredPoints < EqFitMinimumPoints;
        return refuse(QStringLiteral("ERROR: The range %1 holds %2 points of the %3 curve; Auto EQ needs at least %4.")
                          .arg(rangeText(p.from, p.to))
                          .arg(measured ? measuredPoints : targetPoints)
                          .arg(measured ? QStringLiteral("measured") : QStringLiteral("target"))
                          .arg(EqFitMinimumPoints));
    }
    std::vector<int> used;
    for (int i = 0; i < in.measuredFreqs.size(); ++i) {
        const double f = in.measuredFreqs.at(i);
        if (f >= p.from && f <= p.to && f >= in.targetFreqs.first() && f <= in.targetFreqs.last())
            used.push_back(i);
    }
    if (int(used.size()) < EqFitMinimumPoints)
        return refuse(QStringLiteral("ERROR: The measured and the target curve share %1 points in the range %2; Auto "
                                     "EQ needs at least %3.")
                          .arg(used.size())
                          .arg(rangeText(p.from, p.to))
                          .arg(EqFitMinimumPoints));

    Problem &pb = p.problem;
    pb.stageCount = in.stageCount;
    const double low = std::max({in.fmin, p.from * 0.5, 1.0});
    const double high = std::min({in.fmax, p.to * 2.0, TopStageFrequency});
    pb.freqLow = int(std::ceil(low));
    pb.freqHigh = int(std::floor(high));
    if (pb.freqLow > pb.freqHigh)
        return refuse(QStringLiteral("ERROR: The bank's frequency limits (%1) leave no room for a stage near the range "
                                     "%2.")
                          .arg(rangeText(in.fmin, in.fmax), rangeText(p.from, p.to)));
    pb.gainLow = std::ceil(in.dBmin * 1000.0 - 1e-6) / 1000.0;
    pb.gainHigh = std::floor(std::min(in.dBmax, in.maxBoostDb) * 1000.0 + 1e-6) / 1000.0;
    pb.qLow = std::ceil(in.qMin * 1000.0 - 1e-6) / 1000.0;
    pb.qHigh = std::floor(in.qMax * 1000.0 + 1e-6) / 1000.0;
    if (!(pb.gainLow < pb.gainHigh) || !(pb.qLow > 0.0 && pb.qLow < pb.qHigh))
        return refuse(QStringLiteral("ERROR: The bank's level limits leave no room for a stage."));
    pb.lo[LnFreq] = std::log(double(pb.freqLow));
    pb.hi[LnFreq] = std::log(double(pb.freqHigh));
    pb.lo[Gain] = pb.gainLow / GainScale;
    pb.hi[Gain] = pb.gainHigh / GainScale;
    pb.lo[LnQ] = std::log(pb.qLow);
    pb.hi[LnQ] = std::log(pb.qHigh);
    pb.limit = in.maxBoostDb - BoostMargin;

    const double keptPeak = findPeak(in.keptStages).level;
    if (keptPeak > in.maxBoostDb + BoostTolerance)
        return refuse(QStringLiteral("ERROR: The stages kept already boost by %1 dB, more than the largest boost "
                                     "allowed (%2 dB).")
                          .arg(keptPeak, 0, 'f', 2)
                          .arg(in.maxBoostDb, 0, 'f', 2));

    // The fit points with the parts of the prediction that do not change.
    std::vector<double> freqs;
    for (int i : used)
        freqs.push_back(in.measuredFreqs.at(i));
    const std::vector<double> chain = cascadeLevels(in.chainStages, freqs);
    const std::vector<double> kept = cascadeLevels(in.keptStages, freqs);
    const std::vector<double> replaced = cascadeLevels(in.replacedStages, freqs);
    const size_t n = freqs.size();
    p.baseAtFit.resize(n);
    p.targetAtFit.resize(n);
    std::vector<double> target(n), before(n);
    double meanDifference = 0.0;
    for (size_t k = 0; k < n; ++k) {
        const int i = used[k];
        const double measured = in.measuredLevels.at(i) - (in.eqAtImport.isEmpty() ? 0.0 : in.eqAtImport.at(i));
        p.baseAtFit[k] = measured + chain[k] + kept[k];
        before[k] = p.baseAtFit[k] + replaced[k];
        target[k] = levelAt(in.targetFreqs, in.targetLevels, freqs[k]);
        meanDifference += before[k] - target[k];
    }
    meanDifference /= double(n);
    p.level = levelGiven ? in.targetLevelDb : meanDifference;

    double beforeSum = 0.0;
    double correctionSum = 0.0;
    pb.fit.freq = freqs;
    pb.fit.phi.resize(n);
    pb.fit.value.resize(n);
    for (size_t k = 0; k < n; ++k) {
        p.targetAtFit[k] = target[k] + p.level;
        const double e = before[k] - p.targetAtFit[k];
        beforeSum += e * e;
        pb.fit.phi[k] = PowerQuadratic::phiAt(freqs[k], SAMPLE_RATE);
        pb.fit.value[k] = p.targetAtFit[k] - p.baseAtFit[k];
        correctionSum += pb.fit.value[k];
    }
    p.rmsBefore = std::sqrt(beforeSum / double(n));
    const double meanCorrection = correctionSum / double(n);
    if (std::abs(meanCorrection) > MaxMeanCorrection)
        return refuse(QStringLiteral("ERROR: The target lies %1 dB %2 the measurement over the range %3; no EQ can "
                                     "make up for that. Check the target level.")
                          .arg(std::abs(meanCorrection), 0, 'f', 1)
                          .arg(meanCorrection > 0 ? QStringLiteral("above") : QStringLiteral("below"))
                          .arg(rangeText(p.from, p.to)));
    pb.keptAtFit = kept;

    // Check points wherever a stage can reach: from a quarter of the lowest
    // stage frequency to four times the highest.
    const double checkLow = std::max(2.0, pb.freqLow / 4.0);
    const double checkHigh = std::min(0.498 * SAMPLE_RATE, pb.freqHigh * 4.0);
    for (double f = checkLow; f <= checkHigh; f *= 1.0 + CheckStep)
        pb.check.freq.push_back(f);
    pb.check.value = cascadeLevels(in.keptStages, pb.check.freq);
    for (double f : pb.check.freq)
        pb.check.phi.push_back(PowerQuadratic::phiAt(f, SAMPLE_RATE));
    p.ok = true;
    return p;
}

// --- from the search to stored values --------------------------------------------------------

EqFitStage storedStage(const double *p, const Problem &pb)
{
    EqFitStage s;
    s.freq = std::clamp(std::round(std::exp(p[LnFreq])), double(pb.freqLow), double(pb.freqHigh));
    s.gain = std::clamp(roundTo3(p[Gain] * GainScale), pb.gainLow, pb.gainHigh);
    s.q = std::clamp(roundTo3(std::exp(p[LnQ])), pb.qLow, pb.qHigh);
    return s;
}

void setStored(double *p, const EqFitStage &s)
{
    p[LnFreq] = std::log(s.freq);
    p[Gain] = s.gain / GainScale;
    p[LnQ] = std::log(s.q);
}

// Every stage of the fitter on the stored grid.
void roundAll(Fitter &f, const Problem &pb)
{
    for (int k = 0; k < f.stageCount(); ++k) {
        double *p = &f.params[size_t(k) * VarsPerStage];
        setStored(p, storedStage(p, pb));
    }
}

QVector<EqFitStage> storedStages(const Fitter &f, const Problem &pb)
{
    QVector<EqFitStage> out;
    for (int k = 0; k < f.stageCount(); ++k)
        out.append(storedStage(&f.params[size_t(k) * VarsPerStage], pb));
    return out;
}

// Lowers boosting stages, on the stored grid, until the combined response
// of kept and fitted stages stays within the limit everywhere.
void holdBoostLimit(QVector<EqFitStage> *stages, const EqFitInput &in, const Problem &pb)
{
    for (int round = 0; round < 200; ++round) {
        QVector<Biquad> all = in.keptStages;
        all += eqFitBiquads(*stages);
        const Peak peak = findPeak(all);
        const double excess = peak.level - in.maxBoostDb;
        if (excess <= 0.0)
            return;
        // The stage that lifts the peak most gives way.
        int worst = -1;
        double lift = 0.0;
        for (int k = 0; k < stages->size(); ++k) {
            const double l = levelOf(eqFitBiquads({stages->at(k)}), peak.freq);
            if (l > lift) {
                lift = l;
                worst = k;
            }
        }
        if (worst < 0)
            return;
        EqFitStage &s = (*stages)[worst];
        s.gain = std::max(pb.gainLow, std::floor((s.gain - std::min(excess, lift) - 0.001) * 1000.0) / 1000.0);
    }
}

double meanSquareOf(const QVector<EqFitStage> &stages, const Prepared &p)
{
    const std::vector<double> fitted = cascadeLevels(eqFitBiquads(stages), p.problem.fit.freq);
    double sum = 0.0;
    for (size_t k = 0; k < fitted.size(); ++k) {
        const double e = p.baseAtFit[k] + fitted[k] - p.targetAtFit[k];
        sum += e * e;
    }
    return sum / double(fitted.size());
}

// Stages that the fit could do without: left neutral while the RMS
// difference grows by no more than IdleStageTolerance in all.
void dropIdleStages(QVector<EqFitStage> *stages, const Prepared &p)
{
    const double start = std::sqrt(meanSquareOf(*stages, p));
    while (stages->size() > 1) {
        int idle = -1;
        double lowest = HUGE_VAL;
        for (int k = 0; k < stages->size(); ++k) {
            QVector<EqFitStage> without = *stages;
            without.removeAt(k);
            const double rms = std::sqrt(meanSquareOf(without, p));
            if (rms < lowest) {
                lowest = rms;
                idle = k;
            }
        }
        if (lowest > start + IdleStageTolerance)
            return;
        stages->removeAt(idle);
    }
}

// Rounds the stages to what a project file holds, then searches that grid:
// the gains and Qs again with the frequencies fixed at whole Hz, then each
// frequency a hertz either way.
void refineOnStoredGrid(Fitter &f, const Problem &pb, bool thorough)
{
    roundAll(f, pb);
    if (!thorough || f.stopRequested() || f.stageCount() == 0)
        return;
    std::vector<int> all(size_t(f.stageCount()));
    std::iota(all.begin(), all.end(), 0);
    f.optimise(all, GainAndQ, GridEvaluations);
    roundAll(f, pb);

    double current = f.objective();
    for (int pass = 0; pass < 2 && !f.stopRequested(); ++pass) {
        bool moved = false;
        for (int k = 0; k < f.stageCount() && !f.stopRequested(); ++k) {
            for (int step : {-1, 1}) {
                const std::vector<double> saved = f.params;
                double *p = &f.params[size_t(k) * VarsPerStage];
                EqFitStage s = storedStage(p, pb);
                s.freq += step;
                if (s.freq < pb.freqLow || s.freq > pb.freqHigh)
                    continue;
                setStored(p, s);
                f.optimise({k}, GainAndQ, NeighbourEvaluations);
                roundAll(f, pb);
                const double trial = f.objective();
                if (trial < current - 1e-12 && f.violation() <= BoostTolerance) {
                    current = trial;
                    moved = true;
                } else {
                    f.params = saved;
                }
            }
        }
        if (!moved)
            break;
    }
}

// One search from a greedy start to stages on the stored grid within the
// boost limit. Progress runs from `from` to `to`.
QVector<EqFitStage> search(const EqFitInput &in, const Prepared &p, const EqFitControl &control, bool baseline,
                           double from, double to)
{
    const Problem &pb = p.problem;
    Fitter f(pb, control, from, to);

    // The greedy start: each stage where the deviation is largest, fitted
    // alone; the fit then settles the stages placed so far together, so that
    // the next one goes where a deviation is really left.
    for (int k = 0; k < pb.stageCount && !f.stopRequested(); ++k) {
        if (!f.placeStage(baseline))
            break;
        if (!baseline && k > 0) {
            std::vector<int> placed(size_t(f.stageCount()));
            std::iota(placed.begin(), placed.end(), 0);
            f.optimise(placed, AllVars, SettleEvaluations);
        }
        f.progress(0.4 * (k + 1) / pb.stageCount);
    }

    // All stages together.
    std::vector<int> all(size_t(f.stageCount()));
    std::iota(all.begin(), all.end(), 0);
    f.optimise(all, AllVars, JointEvaluations);
    f.progress(0.55);

    // Exchanges: the stage that helps least goes, a new one takes the largest
    // deviation left, and all are fitted together again; kept only when the
    // whole gets better.
    if (!baseline) {
        double current = f.objective();
        for (int round = 0; round < ExchangeRounds && f.stageCount() > 1 && !f.stopRequested(); ++round) {
            int weakest = 0;
            double leastHelp = HUGE_VAL;
            for (int k = 0; k < f.stageCount(); ++k) {
                const double help = f.objective(k) - current;
                if (help < leastHelp) {
                    leastHelp = help;
                    weakest = k;
                }
            }
            const std::vector<double> saved = f.params;
            f.params.erase(f.params.begin() + weakest * VarsPerStage, f.params.begin() + (weakest + 1) * VarsPerStage);
            if (f.placeStage(false))
                f.optimise(all, AllVars, ExchangeEvaluations);
            const double trial = f.stageCount() == int(all.size()) ? f.objective() : HUGE_VAL;
            if (trial < current * (1.0 - 1e-3) && f.violation() <= BoostTolerance) {
                current = trial;
            } else {
                f.params = saved;
                break;
            }
            f.progress(0.55 + 0.25 * (round + 1) / ExchangeRounds);
        }
    }

    refineOnStoredGrid(f, pb, !baseline);
    f.progress(0.95);

    QVector<EqFitStage> stages = storedStages(f, pb);
    holdBoostLimit(&stages, in, pb);
    if (!baseline)
        dropIdleStages(&stages, p);
    // Stages that come out at 0 dB change nothing: they stay neutral.
    stages.erase(std::remove_if(stages.begin(), stages.end(), [](const EqFitStage &s) { return s.gain == 0.0; }),
                 stages.end());
    std::sort(stages.begin(), stages.end(), [](const EqFitStage &a, const EqFitStage &b) { return a.freq < b.freq; });
    return stages;
}

} // namespace

// --- the fit ------------------------------------------------------------------------------

QVector<Biquad> eqFitBiquads(const QVector<EqFitStage> &stages)
{
    QVector<Biquad> out;
    out.reserve(stages.size());
    for (const EqFitStage &s : stages)
        out.append(Biquad(PEQ, s.freq, s.gain, s.q));
    return out;
}

QVector<double> eqFitPrediction(const EqFitInput &in, const QVector<EqFitStage> &stages)
{
    QVector<Biquad> now = in.chainStages;
    now += in.keptStages;
    now += eqFitBiquads(stages);
    const std::vector<double> freqs(in.measuredFreqs.begin(), in.measuredFreqs.end());
    const std::vector<double> eq = cascadeLevels(now, freqs);
    QVector<double> out(in.measuredLevels.size());
    for (int i = 0; i < out.size(); ++i)
        out[i] = in.measuredLevels.at(i) - (in.eqAtImport.isEmpty() ? 0.0 : in.eqAtImport.at(i)) + eq[size_t(i)];
    return out;
}

double cascadePeakDb(const QVector<Biquad> &stages)
{
    return findPeak(stages).level;
}

EqFitResult fitEq(const EqFitInput &in, const EqFitControl &control, EqFitMethod method)
{
    EqFitResult result;
    const Prepared p = prepare(in);
    if (!p.ok) {
        result.error = p.error;
        return result;
    }
    QVector<EqFitStage> stages;
    if (method == EqFitMethod::Baseline) {
        stages = search(in, p, control, true, 0.0, 1.0);
    } else {
        // The fit proper, then the plain greedy start as well: whichever ends
        // closer to the target is kept, so the fit is never worse than it.
        stages = search(in, p, control, false, 0.0, 0.75);
        if (!(control.stop && control.stop->load())) {
            const QVector<EqFitStage> plain = search(in, p, control, true, 0.75, 0.98);
            if (!(control.stop && control.stop->load()) && meanSquareOf(plain, p) < meanSquareOf(stages, p))
                stages = plain;
        }
    }

    result.ok = true;
    result.stages = stages;
    result.from = p.from;
    result.to = p.to;
    result.pointCount = p.problem.fit.size();
    result.levelDb = p.level;
    result.rmsBeforeDb = p.rmsBefore;
    result.rmsAfterDb = std::sqrt(meanSquareOf(stages, p));
    QVector<Biquad> bank = in.keptStages;
    bank += eqFitBiquads(stages);
    result.maxBoostDb = cascadePeakDb(bank);
    result.stopped = control.stop && control.stop->load();
    if (control.progress) {
        EqFitProgress done;
        done.fraction = 1.0;
        done.rmsDb = result.rmsAfterDb;
        done.stages = stages.size();
        control.progress(done);
    }
    return result;
}
