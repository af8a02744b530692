#pragma once
// Twiddle factors of the transforms. Each entry is computed with exactly the
// angle expression and the cos/sin calls of the transform that reads it, so a
// transform reading a table gives the same doubles as one that computes every
// cosine and sine at the point of use.
//
// Tables live in one process-wide cache (TwiddleCache), shared by every
// thread: a table is built once, never changed, and stays alive while any
// transform holds it, even across a reset or an eviction. Memory bound of the
// cache: fast tables for N <= MaxCachedFastN, 2N doubles each (together below
// 4 * MaxCachedFastN doubles, 4 MiB), and at most DirectCacheSlots direct
// tables for N <= MaxTabulatedDirectN, 2 N^2 doubles each (4 MiB at N = 512,
// 16 MiB in all). Longer transforms get their twiddles per call, uncached.

#include <array>
#include <memory>
#include <mutex>

// The double nearest to pi.
constexpr double Pi = 3.141592653589793;

// Largest fast length kept in the cache, and the direct lengths kept as whole
// tables and how many of them at once.
constexpr int MaxCachedFastN = 1 << 17;
constexpr int MaxTabulatedDirectN = 512;
constexpr int DirectCacheSlots = 4;

using TwiddleTable = std::shared_ptr<const double[]>;

// Fast transform on N = 2^L points: for each stage half-length `half`
// (1, 2, 4, ..., N/2) and j = 0 .. half-1, cos[half - 1 + j] and
// sin[half - 1 + j] are cos and sin of j * (pi / half).
struct FastTwiddles {
    TwiddleTable table;  // keeps cos and sin alive
    const double* cos;
    const double* sin;
};

class TwiddleCache {
public:
    // The process's cache.
    static TwiddleCache& shared();

    // Tables for N (a power of two, N >= 2). Failure: aError {1, 3, 0}.
    FastTwiddles fast(int N);
    // The direct table of h input digits (N = 2h <= MaxTabulatedDirectN):
    // row r holds N cosines, then N sines, of inner * ((r * pi) / h).
    // Failure: aError {1, 3, 0}.
    TwiddleTable direct(int h);

    // Drops every table; transforms running now keep theirs until they end.
    void reset();
    // Doubles held by the cache's tables (not counting ones only a running
    // transform still holds).
    long long doublesHeld();

private:
    struct DirectSlot {
        int h = 0;
        long long lastUse = 0;
        TwiddleTable values;
    };

    std::mutex mutex_;
    std::array<TwiddleTable, 18> fast_;  // by log2 N, N <= MaxCachedFastN
    std::array<DirectSlot, DirectCacheSlots> direct_;
    long long clock_ = 0;
};

// Direct transform with h input digits and N = 2h points: row `outer`
// (0 .. N-1) holds, for inner = 0 .. N-1, cos and sin of
// inner * ((outer * pi) / h). Lengths up to MaxTabulatedDirectN read the
// cached table; longer ones are computed row by row into scratch space, with
// the same values.
class DirectTwiddles {
public:
    // Failure: aError {1, 3, 0}.
    explicit DirectTwiddles(int h);

    struct Row {
        const double* cos;
        const double* sin;
    };
    // Cosines and sines of row `outer`, inner = 0 .. count-1 (count <= N). The
    // pointers stay valid until the next call.
    Row row(int outer, int count);

private:
    int h_;
    int n_;
    TwiddleTable table_;    // 2 * N * N doubles; or null
    std::unique_ptr<double[], void (*)(double*)> scratch_;  // 2 * N doubles when there is no table
};
