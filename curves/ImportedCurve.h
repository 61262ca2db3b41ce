#pragma once

// Points of the import grid shared by target and measured curves.
constexpr int IMPORT_GRID_POINTS = 2000;

// An imported curve resampled onto the import grid
//   g[k] = 10 Hz * r^k, k = 0..1999, r = 2000^(1/1999),
// which runs from 10 Hz to 20 kHz. The curve holds the contiguous run of grid
// points that the imported data covers, in fixed arrays, with a level offset
// in dB that is already included in the stored levels.
//
// A new curve holds no points: a curve that was never imported draws nothing
// (a flat 0 dB line would look like a real measurement).
class ImportedCurve
{
public:
    // r = 2000^(1/1999) and its natural logarithm.
    static constexpr double GridRatio = 1.0038095905189282;
    static constexpr double LogGridRatio = 0.0038023524059740948;

    ImportedCurve();

    // Grid point k in Hz, computed as a power of r.
    static double gridFrequency(int k);

    // Replaces the curve by freq/level (n points, Hz and dB; ascending or
    // descending frequencies), resampled onto the grid points that lie between
    // its first point at or above 10 Hz and its last point at or below
    // 20 kHz: the level at a grid frequency is the input level there, or the
    // input interpolated linearly in log frequency between its neighbours.
    // Data with no such grid point (nothing in 10 Hz..20 kHz, or an in-range
    // part between two grid points) gives an empty curve. The offset returns
    // to 0. Reads freq[0..n-1] and level[0..n-1] only; writes the arrays of
    // this curve only.
    void load(const double *freq, const double *level, int n);

    // Shifts the stored levels by x minus the current offset; x becomes the offset.
    void setOffset(double x);

    const double *frequencies() const { return m_freqs; }
    const double *levels() const { return m_levels; }
    double *levels() { return m_levels; }
    int count() const { return m_count; }
    double offset() const { return m_offset; }

private:
    double m_freqs[IMPORT_GRID_POINTS];
    double m_levels[IMPORT_GRID_POINTS];
    double m_offset = 0.0;
    int m_count = 0;
};
