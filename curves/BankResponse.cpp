#include "BankResponse.h"

#include "CascadeResponse.h"
#include "ComplexCascadeResponse.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"

namespace {

template <typename Fn>
void forEachBiquad(const QList<ElemFilterBank *> *banks, Fn fn)
{
    if (!banks)
        return;
    for (const ElemFilterBank *bank : *banks) {
        if (!bank)
            continue;
        for (int k = 0; k < bank->filterCount(); ++k) {
            const ElemFilter *filter = bank->filterAt(k);
            if (filter && filter->biquad())
                fn(*filter->biquad());
        }
    }
}

} // namespace

void writeBankResponses(const QList<ElemFilterBank *> *banks, CascadeResponse &cascade, double *levels)
{
    cascade.reset();
    forEachBiquad(banks, [&](const Biquad &b) { cascade.add(b); });
    cascade.writeDb(levels);
}

void addBankResponses(const QList<ElemFilterBank *> *banks, CascadeResponse &cascade, double *levels)
{
    cascade.reset();
    forEachBiquad(banks, [&](const Biquad &b) { cascade.add(b); });
    cascade.addDb(levels);
}

void addComplexBankResponses(const QList<ElemFilterBank *> *banks, ComplexCascadeResponse &cascade, double *re,
                             double *im)
{
    cascade.reset();
    forEachBiquad(banks, [&](const Biquad &b) { cascade.add(b); });
    cascade.addTo(re, im);
}

void addExactBankResponses(const QList<ElemFilterBank *> *banks, const double *freqs, double *levels, int n)
{
    forEachBiquad(banks, [&](const Biquad &b) { b.addMagnitudeDb(freqs, levels, n); });
}
