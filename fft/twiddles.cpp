#include "fft/twiddles.h"

#include <array>
#include <cmath>
#include <memory>

#include "bignum/bignum.h"
#include "bignum/storage.h"

namespace {

struct ReleaseDigits {
    void operator()(double* p) const { releaseDigits(p); }
};
using OwnedDoubles = std::unique_ptr<double[], ReleaseDigits>;

// Twiddle storage is work space of the products: it comes from the engine's
// allocation primitive like every digit array, and a failure to obtain it is
// reported as the products' own work numbers report theirs.
OwnedDoubles obtainDoubles(long long count) {
    double* p = count < MaxDigits ? allocateDigits(static_cast<int>(count)) : nullptr;
    if (p == nullptr) throw aError{error_kind::Storage, error_origin::WorkNumber, 0};
    return OwnedDoubles(p);
}

int log2Exact(int N) {
    int L = 0;
    while ((1 << L) < N) ++L;
    return L;
}

// cos and sin of inner * theta for inner = 0 .. count-1.
void fillDirectRow(double theta, int count, double* cosRow, double* sinRow) {
    for (int inner = 0; inner < count; ++inner) {
        double angle = inner * theta;
        cosRow[inner] = std::cos(angle);
        sinRow[inner] = std::sin(angle);
    }
}

double directTheta(int outer, int h) { return (outer * Pi) / h; }

// Largest direct length kept as a whole table (2 * N * N doubles, 4 MiB at
// N = 512), and how many lengths are kept at once.
constexpr int MaxTabulatedDirectN = 512;
constexpr int DirectCacheSlots = 4;

struct DirectTable {
    int h = 0;
    long long lastUse = 0;
    OwnedDoubles values;
};

struct DirectCache {
    std::array<DirectTable, DirectCacheSlots> slots;
    long long clock = 0;

    const double* tableFor(int h) {
        ++clock;
        DirectTable* victim = &slots[0];
        for (DirectTable& slot : slots) {
            if (slot.h == h) {
                slot.lastUse = clock;
                return slot.values.get();
            }
            if (slot.lastUse < victim->lastUse) victim = &slot;
        }
        int N = 2 * h;
        OwnedDoubles values = obtainDoubles(2LL * N * N);
        for (int outer = 0; outer < N; ++outer) {
            double* row = values.get() + 2LL * N * outer;
            fillDirectRow(directTheta(outer, h), N, row, row + N);
        }
        victim->h = h;
        victim->lastUse = clock;
        victim->values = std::move(values);
        return victim->values.get();
    }
};

thread_local std::array<OwnedDoubles, 31> fastTables;
thread_local DirectCache directCache;

}  // namespace

FastTwiddles fastTwiddles(int N) {
    OwnedDoubles& table = fastTables[log2Exact(N)];
    if (!table) {
        OwnedDoubles values = obtainDoubles(2LL * N);
        for (int half = 1; half < N; half *= 2) {
            double step = Pi / half;
            for (int j = 0; j < half; ++j) {
                double angle = j * step;
                values[half - 1 + j] = std::cos(angle);
                values[N + half - 1 + j] = std::sin(angle);
            }
        }
        table = std::move(values);
    }
    return FastTwiddles{table.get(), table.get() + N};
}

DirectTwiddles::DirectTwiddles(int h) : h_(h), n_(2 * h), table_(nullptr), scratch_(nullptr) {
    if (n_ <= MaxTabulatedDirectN) {
        table_ = directCache.tableFor(h);
    } else {
        scratch_ = obtainDoubles(2LL * n_).release();
    }
}

DirectTwiddles::~DirectTwiddles() { releaseDigits(scratch_); }

void DirectTwiddles::row(int outer, int count, const double*& cosRow, const double*& sinRow) {
    if (table_ != nullptr) {
        cosRow = table_ + 2LL * n_ * outer;
        sinRow = cosRow + n_;
        return;
    }
    fillDirectRow(directTheta(outer, h_), count, scratch_, scratch_ + n_);
    cosRow = scratch_;
    sinRow = scratch_ + n_;
}
