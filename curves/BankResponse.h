#pragma once

#include <QList>

class CascadeResponse;
class ComplexCascadeResponse;
class ElemFilterBank;

// Responses of filter-bank cascades, evaluated in place into the caller's
// arrays (nothing is allocated). Every stage of every bank of the list counts,
// in order; a null list or bank, or a stage whose Biquad is not built yet,
// contributes nothing.

// levels[i] = the cascade's response in dB on the grid `cascade` was made
// for: the fast path of the plot grid (grid-only trigonometry, one logarithm
// per point), equal to the per-section sum to far below 1e-9 dB.
void writeBankResponses(const QList<ElemFilterBank *> *banks, CascadeResponse &cascade, double *levels);

// levels[i] += the same.
void addBankResponses(const QList<ElemFilterBank *> *banks, CascadeResponse &cascade, double *levels);

// (re[i], im[i]) += the cascade's complex response on the grid `cascade` was
// made for (1 + 0j for an empty cascade).
void addComplexBankResponses(const QList<ElemFilterBank *> *banks, ComplexCascadeResponse &cascade, double *re,
                             double *im);

// levels[i] += the cascade's response in dB at freqs[i], stage by stage
// (Biquad::addMagnitudeDb): the reference the fast paths are held to, and
// what tamsu-cli response prints.
void addExactBankResponses(const QList<ElemFilterBank *> *banks, const double *freqs, double *levels, int n);
