// Prints the benchmark chain's coefficients for the Python reference.
#include "BenchStages.h"

#include <cstdio>

int main()
{
    for (const Biquad &b : subwooferChain())
        std::printf("%.17g %.17g %.17g %.17g %.17g\n", b.B0(), b.B1(), b.B2(), b.A1(), b.A2());
    return 0;
}
