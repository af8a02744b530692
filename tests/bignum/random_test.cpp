// Random draws: digit layout and lengths of the builders, the 15-bit range of
// every draw, and that the draws look like independent random bits. Values are
// never predicted: the source is the kernel's CSPRNG.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "bignum/random.h"

namespace {

// Checks the layout of a drawn number: `drawn` random digits per part, all
// below 32768, zeros up to the allocated length, signs +1, marked complex.
void expectDrawnLayout(const BigNum& x, int drawn, int allocated) {
    EXPECT_EQ(x.reLen, allocated);
    EXPECT_EQ(x.imLen, allocated);
    EXPECT_EQ(x.reSign, 1);
    EXPECT_EQ(x.imSign, 1);
    EXPECT_EQ(x.isComplex, 1);
    for (int i = 0; i < allocated; ++i) {
        for (const double* part : {x.re, x.im}) {
            if (i < drawn) {
                EXPECT_GE(part[i], 0.0) << "digit " << i;
                EXPECT_LT(part[i], 32768.0) << "digit " << i;
                EXPECT_EQ(part[i], static_cast<double>(static_cast<int>(part[i]))) << "digit " << i;
            } else {
                EXPECT_EQ(part[i], 0.0) << "digit " << i << " above the drawn ones";
            }
        }
    }
}

bool anyNonZero(const double* digits, int count) {
    for (int i = 0; i < count; ++i)
        if (digits[i] != 0.0) return true;
    return false;
}

TEST(RandomDigits, LayoutAndLengths) {
    struct Case {
        int count, allocated;
    };
    for (Case c : {Case{1, 4}, Case{4, 4}, Case{5, 8}, Case{33, 36}, Case{129, 132}}) {
        SCOPED_TRACE(c.count);
        expectDrawnLayout(randomDigits(c.count), c.count, c.allocated);
    }
}

TEST(RandomDigits, FillsBothPartsWithFreshDraws) {
    // 33 digits of 15 bits: an all-zero part or a repeat has probability 2^-495.
    BigNum a = randomDigits(33);
    BigNum b = randomDigits(33);
    EXPECT_TRUE(anyNonZero(a.re, 33));
    EXPECT_TRUE(anyNonZero(a.im, 33));
    EXPECT_FALSE(a == b);
}

TEST(RandomFourDigits, LayoutAndRange) {
    BigNum x = randomFourDigits();
    expectDrawnLayout(x, 4, 4);
    EXPECT_LT(x.bitLength(), 64);  // below 2^63: bit 15 of the top digit is 0
}

TEST(Random15, EveryBitVariesAndBit15NeverSet) {
    // 20000 draws: each of the 15 bits should be set about half the time; the
    // bounds are more than 10 standard deviations wide.
    constexpr int draws = 20000;
    std::array<int, 16> setCount{};
    for (int i = 0; i < draws; ++i) {
        int v = random15();
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 32768);
        for (int bit = 0; bit < 16; ++bit) setCount[bit] += (v >> bit) & 1;
    }
    for (int bit = 0; bit < 15; ++bit) {
        EXPECT_GT(setCount[bit], draws * 45 / 100) << "bit " << bit;
        EXPECT_LT(setCount[bit], draws * 55 / 100) << "bit " << bit;
    }
    EXPECT_EQ(setCount[15], 0);
}

TEST(Random15, ForkedChildDoesNotRepeatTheParentsDraws) {
    seedRandom();
    random15();  // the pool now holds unused bytes that a child would inherit
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::array<int, 16> drawn;
        for (int& v : drawn) v = random15();
        ssize_t written = write(fds[1], drawn.data(), sizeof drawn);
        _exit(written == static_cast<ssize_t>(sizeof drawn) ? 0 : 1);
    }
    std::array<int, 16> parent, fromChild;
    for (int& v : parent) v = random15();
    close(fds[1]);
    ASSERT_EQ(read(fds[0], fromChild.data(), sizeof fromChild), static_cast<ssize_t>(sizeof fromChild));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_NE(parent, fromChild);  // equal with probability 2^-240 unless replayed
}

}  // namespace
