#pragma once

#include <cmath>

// Number of points of every EQ and bank curve.
constexpr int PLOT_POINTS = 1000;

// The plot's frequency grid: f[i] = fMin * r^i with r = 10^(log10(fMax/fMin) * 0.001),
// for fMin 10 Hz and fMax 20000 Hz, i = 0..999. It runs from 10 Hz to about
// 19848.6 Hz: 20000 Hz itself would be the 1001st point.
inline void fillPlotGrid(double *freqs, double fMin = 10.0, double fMax = 20000.0)
{
    const double r = std::pow(10.0, std::log10(fMax / fMin) * 0.001);
    for (int i = 0; i < PLOT_POINTS; ++i)
        freqs[i] = fMin * std::pow(r, i);
}
