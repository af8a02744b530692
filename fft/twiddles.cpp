#include "fft/twiddles.h"

#include <cmath>
#include <new>

#include "bignum/bignum.h"
#include "bignum/storage.h"

namespace {

[[noreturn]] void noStorage() { throw aError{error_kind::Storage, error_origin::WorkNumber, 0}; }

// Twiddle storage is work space of the products: it comes from the engine's
// allocation primitive like every digit array, and a failure to obtain it is
// reported as the products' own work numbers report theirs.
double* obtainDoubles(long long count) {
    double* p = count > 0 && count < MaxDigits ? allocateDigits(static_cast<int>(count)) : nullptr;
    if (p == nullptr) noStorage();
    return p;
}

// A table of `count` doubles filled by `fill`, owned by a shared pointer.
template <class Fill>
TwiddleTable sharedTable(long long count, Fill fill) {
    double* values = obtainDoubles(count);
    fill(values);
    try {
        return TwiddleTable(values, releaseDigits);
    } catch (const std::bad_alloc&) {
        noStorage();  // the shared pointer has released values already
    }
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

TwiddleTable makeFastTable(int N) {
    return sharedTable(2LL * N, [N](double* values) {
        for (int half = 1; half < N; half *= 2) {
            double step = Pi / half;
            for (int j = 0; j < half; ++j) {
                double angle = j * step;
                values[half - 1 + j] = std::cos(angle);
                values[N + half - 1 + j] = std::sin(angle);
            }
        }
    });
}

TwiddleTable makeDirectTable(int h) {
    const int N = 2 * h;
    return sharedTable(2LL * N * N, [h, N](double* values) {
        for (int outer = 0; outer < N; ++outer) {
            double* row = values + 2LL * N * outer;
            fillDirectRow(directTheta(outer, h), N, row, row + N);
        }
    });
}

}  // namespace

TwiddleCache& TwiddleCache::shared() {
    static TwiddleCache cache;
    return cache;
}

// Tables are built outside the lock, so that one thread's long build does not
// hold up the others; when two threads build the same table, the first one
// stored is kept and both results are equal anyway.
FastTwiddles TwiddleCache::fast(int N) {
    TwiddleTable table;
    if (N <= MaxCachedFastN) {
        const int L = log2Exact(N);
        {
            std::lock_guard lock(mutex_);
            table = fast_[L];
        }
        if (!table) {
            TwiddleTable built = makeFastTable(N);
            std::lock_guard lock(mutex_);
            if (!fast_[L]) fast_[L] = built;
            table = fast_[L];
        }
    } else {
        table = makeFastTable(N);
    }
    return FastTwiddles{table, table.get(), table.get() + N};
}

TwiddleTable TwiddleCache::direct(int h) {
    {
        std::lock_guard lock(mutex_);
        for (DirectSlot& slot : direct_) {
            if (slot.h == h && slot.values) {
                slot.lastUse = ++clock_;
                return slot.values;
            }
        }
    }
    TwiddleTable built = makeDirectTable(h);
    std::lock_guard lock(mutex_);
    DirectSlot* victim = &direct_[0];
    for (DirectSlot& slot : direct_) {
        if (slot.h == h && slot.values) return slot.values;  // another thread was quicker
        if (slot.lastUse < victim->lastUse) victim = &slot;
    }
    *victim = DirectSlot{h, ++clock_, built};
    return built;
}

void TwiddleCache::reset() {
    std::lock_guard lock(mutex_);
    for (TwiddleTable& table : fast_) table.reset();
    for (DirectSlot& slot : direct_) slot = DirectSlot{};
}

long long TwiddleCache::doublesHeld() {
    std::lock_guard lock(mutex_);
    long long held = 0;
    for (int L = 0; L < static_cast<int>(fast_.size()); ++L)
        if (fast_[L]) held += 2LL << L;
    for (const DirectSlot& slot : direct_)
        if (slot.values) held += 8LL * slot.h * slot.h;
    return held;
}

DirectTwiddles::DirectTwiddles(int h) : h_(h), n_(2 * h), scratch_(nullptr, releaseDigits) {
    if (n_ <= MaxTabulatedDirectN) {
        table_ = TwiddleCache::shared().direct(h);
    } else {
        scratch_.reset(obtainDoubles(2LL * n_));
    }
}

DirectTwiddles::Row DirectTwiddles::row(int outer, int count) {
    if (table_) {
        const double* cosRow = table_.get() + 2LL * n_ * outer;
        return Row{cosRow, cosRow + n_};
    }
    fillDirectRow(directTheta(outer, h_), count, scratch_.get(), scratch_.get() + n_);
    return Row{scratch_.get(), scratch_.get() + n_};
}
