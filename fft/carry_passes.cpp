#include "fft/carry_passes.h"

namespace {
constexpr double ColumnLimit = 4294901760.0;  // 65535 * 65536
constexpr double DigitMax = 65535.0;
constexpr double RoundUpFraction = 0.9;
}  // namespace

void scaleAndClamp(double* d, int N) {
    for (int k = 0; k < N; ++k) {
        double v = d[k] / N;
        d[k] = v < 0 ? 0.0 : v;
    }
}

void carryPasses(double* d, int N) {
    // First pass: t multiples of 65535 * 65536 at position i are worth t
    // multiples of 65535 at position i + 1, so every entry ends below
    // 65535 * 65536 and the second pass can read it as a 32-bit integer.
    for (int i = 0; i < N; ++i) {
        double t = truncateToUint32(d[i] / ColumnLimit);
        d[i] = d[i] - t * ColumnLimit;
        d[i + 1] = t * DigitMax + d[i + 1];
    }
    // Second pass: each entry plus the carry (at most 65536) stays below 2^32.
    double carry = 0.0;
    for (int i = 0; i < N; ++i) {
        double v = carry + d[i];
        uint32_t w = truncateToUint32(v);
        uint32_t lo = w % 65536;
        uint32_t hi = w >> 16;
        if (v - w > RoundUpFraction) {
            if (lo == 65535) {
                lo = 0;
                hi += 1;
            } else {
                lo += 1;
            }
        }
        d[i] = lo;
        carry = hi;
    }
    d[N] = carry;
}
