#pragma once
// Turning the floating-point convolution of a product back into exact
// base-65536 digits.

#include <cstdint>

// Truncates v toward zero and keeps the low 32 bits as an unsigned value
// (requires |v| < 2^63; the products only pass values in 0 .. 2^32).
inline uint32_t truncateToUint32(double v) {
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

// d[k] = d[k] / N for k = 0 .. N-1, and 0 where that quotient is below 0.
void scaleAndClamp(double* d, int N);

// d[0..N) holds the scaled convolution, d[N] is 0. Afterwards d[0..N) are the
// digits 0..65535 and d[N] the final carry. Values within 0.1 below the next
// integer count as that integer; any other fraction is dropped.
void carryPasses(double* d, int N);
