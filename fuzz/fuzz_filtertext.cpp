// Any byte string as filter text, read and imported into a bank. Checked on
// every input:
//  - the document is consistent: lines of interest in rising order within the
//    input's lines, no more kept than the limit, the filter count matching,
//    a refusal exactly when nothing names a filter (or the input is too large),
//    values of a readable filter finite and positive where they must be;
//  - the import leaves exactly the bank's number of stages, every one of them
//    representable (whole Hz, three decimals) and within the bank's limits,
//    and reports each line once, with a finite deviation for the lines that
//    set a stage and a stage for exactly those.
// The bank has two stages, so that an input costs at most two fits.
#include "FilterImport.h"
#include "FilterText.h"

#include "Biquad.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

#define check(condition) checkAt((condition), #condition, __LINE__)
void checkAt(bool condition, const char *what, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz_filtertext.cpp:%d: expected %s\n", line, what);
    std::abort();
}

bool threeDecimals(double x)
{
    return std::fabs(x * 1000.0 - std::round(x * 1000.0)) < 1e-6;
}

void checkDocument(const FilterTextDocument &doc, int inputSize)
{
    if (inputSize > FilterTextParser::MaxInputBytes) {
        check(doc.failure == FilterTextDocument::Failure::TooLarge);
        check(doc.lines.isEmpty());
        return;
    }
    check(doc.lines.size() <= FilterTextParser::MaxRecordedLines);
    check((doc.failure == FilterTextDocument::Failure::NoFilter) == (doc.filterLineCount == 0));
    check(doc.failure != FilterTextDocument::Failure::TooLarge);
    int filters = 0;
    int previous = 0;
    for (const FilterTextLine &l : doc.lines) {
        check(l.number > previous && l.number <= doc.lineCount);
        previous = l.number;
        check(l.text.size() <= FilterTextParser::MaxShownChars);
        if (l.kind == FilterTextLine::Kind::Filter || l.kind == FilterTextLine::Kind::UnreadableFilter)
            ++filters;
        if (l.kind == FilterTextLine::Kind::UnreadableFilter)
            check(!l.problem.isEmpty());
        if (l.kind != FilterTextLine::Kind::Filter || !l.filter.on)
            continue;
        check(l.problem.isEmpty());
        const FilterSpec &f = l.filter;
        if (f.hasFrequency)
            check(std::isfinite(f.frequency) && f.frequency > 0.0);
        if (f.hasGain)
            check(std::isfinite(f.gain));
        if (f.hasQ)
            check(std::isfinite(f.q) && f.q > 0.0);
        if (f.hasBandwidth)
            check(std::isfinite(f.bandwidth) && f.bandwidth > 0.0);
    }
    check(doc.truncated ? filters <= doc.filterLineCount : filters == doc.filterLineCount);
}

void checkPlan(const FilterTextDocument &doc, const BankDescription &bank, const FilterImportPlan &plan)
{
    check(plan.lines.size() == doc.lines.size());
    check(plan.stages.size() == bank.stages.size());
    check(plan.filled >= 0 && plan.filled <= bank.stages.size());
    int stagesSet = 0;
    for (int i = 0; i < plan.lines.size(); ++i) {
        const FilterImportLine &l = plan.lines.at(i);
        check(l.line == doc.lines.at(i).number);
        check(!l.detail.isEmpty());
        const bool sets = l.status == FilterImportLine::Status::Exact
            || l.status == FilterImportLine::Status::Approximated || l.status == FilterImportLine::Status::Clamped;
        check(sets == (l.stage >= 0));
        if (sets) {
            check(l.stage == stagesSet);
            ++stagesSet;
            check(std::isfinite(l.maxDeviation) && l.maxDeviation >= 0.0);
            if (l.status == FilterImportLine::Status::Exact)
                check(l.maxDeviation <= 0.01);
            else
                check(l.reportLine().endsWith(QStringLiteral("max deviation %1 dB").arg(l.maxDeviation, 0, 'f', 3)));
        }
    }
    check(stagesSet == plan.filled);
    for (const StageValues &s : plan.stages) {
        check(bank.allowedTypes.contains(s.type));
        check(s.freq == std::round(s.freq) && s.freq >= bank.limits.fmin && s.freq <= bank.limits.fmax);
        check(threeDecimals(s.level) && s.level >= bank.limits.dBmin && s.level <= bank.limits.dBmax);
        check(threeDecimals(s.q) && s.q >= StageLimits::qMin(s.type) - 1e-12);
        if (s.type == PEQ || s.type == LPF2 || s.type == HPF2)
            check(s.q <= StageLimits::qMax(s.type) + 1e-12);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const FilterTextDocument doc = FilterTextParser::parse(bytes);
    checkDocument(doc, bytes.size());
    if (!doc.ok())
        return 0;

    BankDescription bank;
    bank.name = QStringLiteral("SUEQ");
    bank.allowedTypes = {FLAT, LPF2, HPF1, BSHLF, TSHLF, PEQ};
    bank.stages = {StageValues{PEQ, 50.0, 0.0, 10.0}, StageValues{BSHLF, 10.5, 30.0, 200.0}};
    bank.levelName = QStringLiteral("SVOL");
    bank.level = -9.0;
    checkPlan(doc, bank, FilterImport::plan(doc, bank, QStringLiteral("L")));
    return 0;
}
