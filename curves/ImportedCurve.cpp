#include "ImportedCurve.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double GridStartHz = 10.0;
constexpr double GridEndHz = 20000.0;

// Grid points are compared with the data's ends with this relative slack:
// 10 * r^1999 comes out as 20000.0000000027 and ln(2000)/ln(r) as
// 1998.99999999997, so without it a curve ending exactly at 20 kHz would lose
// its last grid point. The grid steps are 0.38 %, far above the slack.
constexpr double EdgeSlack = 1e-9;

} // namespace

ImportedCurve::ImportedCurve()
{
    for (int k = 0; k < IMPORT_GRID_POINTS; ++k) {
        m_freqs[k] = gridFrequency(k);
        m_levels[k] = 0.0;
    }
}

double ImportedCurve::gridFrequency(int k)
{
    return GridStartHz * std::pow(GridRatio, k);
}

void ImportedCurve::load(const double *freq, const double *level, int n)
{
    m_offset = 0.0;
    m_count = 0;
    if (!freq || !level || n < 1)
        return;

    // The input seen in ascending order without copying it.
    const bool descending = freq[n - 1] < freq[0];
    auto at = [&](int j) { return descending ? n - 1 - j : j; };
    auto F = [&](int j) { return freq[at(j)]; };
    auto L = [&](int j) { return level[at(j)]; };

    int a = 0;
    while (a < n && !(F(a) >= GridStartHz))
        ++a;
    int b = n - 1;
    while (b >= 0 && !(F(b) <= GridEndHz))
        --b;
    if (a >= n || b < 0 || b < a)
        return;
    const double lo = F(a);
    const double hi = F(b);
    if (!(hi >= lo))
        return;

    // The grid points inside [lo, hi]: first estimated from the logarithms,
    // then settled against the grid frequencies themselves.
    const double loEdge = lo * (1.0 - EdgeSlack);
    const double hiEdge = hi * (1.0 + EdgeSlack);
    const int last = IMPORT_GRID_POINTS - 1;
    int k0 = std::clamp(int(std::ceil(std::log(lo / GridStartHz) / LogGridRatio)), 0, last);
    while (k0 > 0 && gridFrequency(k0 - 1) >= loEdge)
        --k0;
    while (k0 <= last && gridFrequency(k0) < loEdge)
        ++k0;
    int k1 = std::clamp(int(std::floor(std::log(hi / GridStartHz) / LogGridRatio)), 0, last);
    while (k1 < last && gridFrequency(k1 + 1) <= hiEdge)
        ++k1;
    while (k1 >= 0 && gridFrequency(k1) > hiEdge)
        --k1;
    if (k0 > last || k1 < k0)
        return;

    const int count = k1 - k0 + 1;
    int i = a;
    for (int j = 0; j < count; ++j) {
        const double f = gridFrequency(k0 + j);
        m_freqs[j] = f;
        // A point within the slack of an end takes the level at that end.
        const double fq = std::clamp(f, lo, hi);
        while (i < b && F(i) < fq)
            ++i;
        if (F(i) == fq || i == a) {
            m_levels[j] = L(i);
        } else {
            const double f0 = F(i - 1);
            const double f1 = F(i);
            // Only input that is not ascending after all fails this; it
            // takes the level of the upper point rather than dividing by 0.
            if (f0 > 0.0 && f1 > f0)
                m_levels[j] = L(i - 1) + std::log(fq / f0) * (L(i) - L(i - 1)) / std::log(f1 / f0);
            else
                m_levels[j] = L(i);
        }
    }
    m_count = count;
}

void ImportedCurve::setOffset(double x)
{
    for (int i = 0; i < m_count; ++i)
        m_levels[i] = x + (m_levels[i] - m_offset);
    m_offset = x;
}
