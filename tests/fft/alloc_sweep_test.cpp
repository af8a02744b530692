// The transform products with each of their allocations failing in turn: the
// failure comes out as aError {1, origin, bytes} with an origin of the work
// numbers, copies, resizes or normalize, and the operands stay as they were.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fft/fft_product.h"
#include "testing/gmp_support.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/digit_views.h"

namespace {

// |v| as a plain number with exactly `length` allocated digits.
BigNum withAllocatedLength(const mpz_class& v, int length) {
    BigNum x = fromMpz(v);
    x.resize(length, 4);
    x.isComplex = 0;
    return x;
}

TEST(AllocationSweep, TransformProductsReportEveryFailureAndKeepTheirOperands) {
    std::mt19937_64 rng(20260420);
    const mpz_class u = randomMagnitude(rng, 15), v = randomMagnitude(rng, 7);
    const struct {
        std::string name;
        BigNum a, b;
        bool square;
        std::function<BigNum(const BigNum&, const BigNum&)> product;
    } cases[] = {
        {"fast path", withAllocatedLength(u, 16), withAllocatedLength(v, 8), false, fftProduct},
        {"fast path squaring", withAllocatedLength(u, 16), BigNum(), true, fftProduct},
        {"direct path by length", withAllocatedLength(u, 24), withAllocatedLength(v, 8), false, fftProduct},
        {"direct product", withAllocatedLength(u, 12), withAllocatedLength(v, 12), false, dftProduct},
        {"direct product squaring", withAllocatedLength(u, 12), BigNum(), true, dftProduct},
        // Beyond the cached tables: twiddle rows are computed into scratch
        // space obtained for each product.
        {"direct product with scratch twiddles", withAllocatedLength(u, 260), withAllocatedLength(v, 8), false,
         dftProduct},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BigNum& b = c.square ? c.a : c.b;
        const BigNum aBefore(c.a), bBefore(b);
        const mpz_class expected = toMpz(c.a) * toMpz(b);
        auto run = [&] {
            return raisesStorageFailure(
                [&] {
                    BigNum p = c.product(c.a, b);
                    EXPECT_EQ(toMpz(p), expected);
                },
                {2, 3, 6, 7});
        };
        auto check = [&](bool) {
            EXPECT_TRUE(sameRecord(c.a, aBefore));
            EXPECT_TRUE(sameRecord(b, bBefore));
        };
        sweepAllocations(run, [] {}, check);
    }
}

}  // namespace
