#pragma once
// Twiddle factors of the transforms, tabulated once per length and kept for
// later products of the same length. Each entry is computed with exactly the
// angle expression and the cos/sin calls of the transform that reads it, so a
// transform reading the table gives the same doubles as one that computes
// every cosine and sine at the point of use. Tables are per thread.

// Fast transform on N = 2^L points: for each stage half-length `half`
// (1, 2, 4, ..., N/2) and j = 0 .. half-1, the entry at index half - 1 + j
// holds cos and sin of j * (pi / half).
struct FastTwiddles {
    const double* cos;
    const double* sin;
};
// Tables for N (a power of two, N >= 2). Failure: aError {1, 3, 0}.
FastTwiddles fastTwiddles(int N);

// Direct transform with h input digits and N = 2h points: row `outer`
// (0 .. N-1) holds, for inner = 0 .. N-1, cos and sin of
// inner * ((outer * pi) / h). Small lengths come from a cached table; larger
// ones are computed row by row into scratch space, with the same values.
class DirectTwiddles {
public:
    // Failure: aError {1, 3, 0}.
    explicit DirectTwiddles(int h);
    DirectTwiddles(const DirectTwiddles&) = delete;
    DirectTwiddles& operator=(const DirectTwiddles&) = delete;
    ~DirectTwiddles();

    // Cosines and sines of row `outer`, inner = 0 .. count-1 (count <= N). The
    // pointers stay valid until the next call.
    void row(int outer, int count, const double*& cosRow, const double*& sinRow);

private:
    int h_;
    int n_;
    const double* table_;  // 2 * N * N doubles: row r has cosines then sines; or null
    double* scratch_;      // 2 * N doubles when there is no table
};

// The double nearest to pi.
constexpr double Pi = 3.141592653589793;
