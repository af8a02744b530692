// The twiddle cache: its memory bound, its reset hook, and products on several
// threads at once giving the digits they give alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "fft/fft_product.h"
#include "fft/twiddles.h"
#include "testing/gmp_support.h"

namespace {

constexpr long long CacheBoundBytes = 20LL << 20;  // 4 MiB of fast tables, 4 direct tables of 4 MiB

TEST(TwiddleCache, StaysWithinItsBoundAndResets) {
    TwiddleCache& cache = TwiddleCache::shared();
    cache.reset();
    EXPECT_EQ(cache.doublesHeld(), 0);
    for (int N = 2; N <= 2 * MaxCachedFastN; N *= 2) cache.fast(N);
    for (int h = 3; 2 * h <= MaxTabulatedDirectN; h += 37) cache.direct(h);
    cache.direct(MaxTabulatedDirectN / 2);
    EXPECT_GT(cache.doublesHeld(), 0);
    EXPECT_LE(cache.doublesHeld() * 8, CacheBoundBytes);

    // A table handed out before a reset stays whole and equal to a new one.
    const FastTwiddles before = cache.fast(64);
    cache.reset();
    EXPECT_EQ(cache.doublesHeld(), 0);
    const FastTwiddles after = cache.fast(64);
    EXPECT_NE(before.cos, after.cos);
    EXPECT_TRUE(std::equal(before.cos, before.cos + 63, after.cos));  // entries 0 .. N-2
    EXPECT_TRUE(std::equal(before.sin, before.sin + 63, after.sin));
}

// Four threads multiply a mix of fast, direct and uncached lengths while one
// of them keeps resetting the cache; every product equals the one made alone.
TEST(TwiddleCache, ServesSeveralThreadsAtOnce) {
    std::mt19937_64 rng(20261214);
    std::vector<BigNum> operands;
    for (int digits : {4, 30, 64, 96, 100, 128, 260, 1024}) operands.push_back(fromMpz(randomMagnitude(rng, digits)));
    std::vector<mpz_class> expected;
    for (const BigNum& x : operands) expected.push_back(toMpz(x) * toMpz(x));

    TwiddleCache::shared().reset();
    std::vector<int> wrong(4, 0);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round) {
                    for (size_t k = 0; k < operands.size(); ++k) {
                        const size_t i = (k + static_cast<size_t>(t)) % operands.size();
                        if (toMpz(fftProduct(operands[i], operands[i])) != expected[i]) ++wrong[t];
                        if (t == 0) TwiddleCache::shared().reset();
                    }
                }
            });
        }
    }
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
