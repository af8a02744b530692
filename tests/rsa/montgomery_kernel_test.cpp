// Montgomery kernels on their own: every kernel this CPU runs computes
// a * b / R mod m (R = 2^(limbBits * n)) within its working range, checked
// against GMP on random and extreme operands at every size it serves.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "rsa/montgomery/montgomery_kernel.h"
#include "rsa/montgomery/montgomery_limbs.h"
#include "testing/gmp_support.h"

namespace {

constexpr unsigned long long KernelSeed = 20260401;

// Plain little-endian limbs of `bits` bits.
std::vector<uint64_t> limbsOfMpz(mpz_class v, int n, int bits) {
    std::vector<uint64_t> limbs(n);
    mpz_class mask = (mpz_class(1) << bits) - 1;
    for (int i = 0; i < n; ++i) {
        mpz_class limb = v & mask;
        limbs[i] = mpz_get_ui(limb.get_mpz_t());
        v >>= bits;
    }
    return limbs;
}

mpz_class mpzOfLimbs(const std::vector<uint64_t>& limbs, int bits) {
    mpz_class v = 0;
    for (int i = static_cast<int>(limbs.size()) - 1; i >= 0; --i) v = (v << bits) + mpz_class(limbs[i]);
    return v;
}

int bitsOf(const mpz_class& m) { return static_cast<int>(mpz_sizeinbase(m.get_mpz_t(), 2)); }

// One kernel set up for one modulus, with its operands in the kernel's layout.
class KernelHarness {
public:
    // paired: the shape for products that run two at a time.
    KernelHarness(const MontgomeryKernel& kernel, const mpz_class& m, bool paired = false)
        : kernel_(kernel), bits_(kernel.limbBits()), m_(m),
          shape_(paired ? kernel.pairedShape(bitsOf(m)) : kernel.shape(bitsOf(m))),
          storedModulus_(store(m)), scratch_(shape_.scratchWords + 1) {
        r_ = mpz_class(1) << (bits_ * shape_.limbs);
        modulus_ = {storedModulus_.data(), negativeInverse(limbsOfMpz(m, 1, bits_)[0], bits_), shape_};
    }

    const mpz_class& r() const { return r_; }

    // The kernel's product, read back as a plain number, with a check that
    // every limb is below 2^limbBits and the padding stayed zero.
    mpz_class multiply(const mpz_class& a, const mpz_class& b) {
        std::vector<uint64_t> sa = store(a), sb = store(b), out(shape_.storedWords, 0xDEAD);
        kernel_.multiply(out.data(), sa.data(), sb.data(), modulus_, scratch_.data());
        std::vector<uint64_t> plain(shape_.limbs);
        kernel_.load(plain.data(), out.data(), shape_);
        for (uint64_t limb : plain) EXPECT_EQ(bits_ == 64 ? 0 : limb >> bits_, 0u);
        EXPECT_EQ(store(mpzOfLimbs(plain, bits_)), out) << "padding words";
        return mpzOfLimbs(plain, bits_);
    }

    // The product a * a in place (r aliases a and b), and the kernel's
    // squaring in place: the two must agree.
    mpz_class square(const mpz_class& a) {
        std::vector<uint64_t> product = store(a), square = store(a);
        kernel_.multiply(product.data(), product.data(), product.data(), modulus_, scratch_.data());
        kernel_.square(square.data(), square.data(), modulus_, scratch_.data());
        EXPECT_EQ(plainOf(square), plainOf(product)) << "square of " << a.get_str(16);
        return plainOf(square);
    }

    // Two squarings in one call (squarePair), both modulo m.
    std::pair<mpz_class, mpz_class> squarePair(const mpz_class& a1, const mpz_class& a2) {
        std::vector<uint64_t> sa1 = store(a1), sa2 = store(a2);
        std::vector<uint64_t> scratch2(scratch_.size());
        kernel_.squarePair(sa1.data(), sa1.data(), modulus_, scratch_.data(), sa2.data(), sa2.data(), modulus_,
                           scratch2.data());
        return {plainOf(sa1), plainOf(sa2)};
    }

    // Two products in one call (multiplyPair), both modulo m.
    std::pair<mpz_class, mpz_class> multiplyPair(const mpz_class& a1, const mpz_class& b1, const mpz_class& a2,
                                                 const mpz_class& b2) {
        std::vector<uint64_t> sa1 = store(a1), sb1 = store(b1), sa2 = store(a2), sb2 = store(b2);
        std::vector<uint64_t> scratch2(scratch_.size());
        kernel_.multiplyPair(sa1.data(), sa1.data(), sb1.data(), modulus_, scratch_.data(), sa2.data(), sa2.data(),
                             sb2.data(), modulus_, scratch2.data());
        return {plainOf(sa1), plainOf(sa2)};
    }

    // What the product must be congruent to: a * b * R^-1 mod m.
    mpz_class expected(const mpz_class& a, const mpz_class& b) const {
        mpz_class inverse;
        mpz_invert(inverse.get_mpz_t(), r_.get_mpz_t(), m_.get_mpz_t());
        mpz_class e = a * b * inverse;
        return mpz_class(e % m_);
    }

private:
    mpz_class plainOf(const std::vector<uint64_t>& stored) const {
        std::vector<uint64_t> plain(shape_.limbs);
        kernel_.load(plain.data(), stored.data(), shape_);
        return mpzOfLimbs(plain, bits_);
    }

    std::vector<uint64_t> store(const mpz_class& v) const {
        std::vector<uint64_t> limbs = limbsOfMpz(v, shape_.limbs, bits_);
        std::vector<uint64_t> stored(shape_.storedWords);
        kernel_.store(stored.data(), limbs.data(), shape_);
        return stored;
    }

    const MontgomeryKernel& kernel_;
    int bits_;
    mpz_class m_;
    MontgomeryShape shape_;
    std::vector<uint64_t> storedModulus_;
    std::vector<uint64_t> scratch_;
    mpz_class r_;
    MontgomeryModulus modulus_{};
};

mpz_class below(std::mt19937_64& rng, const mpz_class& bound) {
    int digits = static_cast<int>(mpz_sizeinbase(bound.get_mpz_t(), 2) + 15) / 16;
    return mpz_class(randomMagnitude(rng, digits) % bound);
}

// Every limb count up to 2048 bits (kernels unroll each one on its own), and
// the edges of the limb sizes.
std::vector<int> sizesFor(const MontgomeryKernel& kernel) {
    std::vector<int> sizes = {2, 17, 52, 53, 64, 65, 104, 416, 417, 1024};
    const int largest = std::min(kernel.maxModulusBits(), 4160);
    for (int limbs = 2; limbs * kernel.limbBits() <= largest; ++limbs) sizes.push_back(limbs * kernel.limbBits() - 1);
    for (int bits : {2048, 3000, 3072, 4096})
        if (bits <= largest) sizes.push_back(bits);
    if (kernel.maxModulusBits() <= largest) sizes.push_back(kernel.maxModulusBits());
    return sizes;
}

class Kernels : public ::testing::TestWithParam<const MontgomeryKernel*> {
protected:
    void SetUp() override {
        if (!GetParam()->runsOnThisCpu()) GTEST_SKIP() << "this CPU lacks the instructions of " << GetParam()->name();
    }
};

TEST_P(Kernels, ProductsWithinTheWorkingRangeAgreeWithGmp) {
    const MontgomeryKernel& kernel = *GetParam();
    std::mt19937_64 rng(KernelSeed);
    for (int bits : sizesFor(kernel)) {
        for (bool paired : {false, true}) {
            SCOPED_TRACE("seed " + std::to_string(KernelSeed) + " bits " + std::to_string(bits) +
                         (paired ? " paired shape" : ""));
            mpz_class m = oddModulus(rng, bits);
            KernelHarness h(kernel, m, paired);
            mpz_class range = m * kernel.slack();
            for (int i = 0; i < 8; ++i) {
                mpz_class a = below(rng, range), b = below(rng, range);
                mpz_class product = h.multiply(a, b);
                EXPECT_LT(product, range);
                EXPECT_EQ(product % m, h.expected(a, b));
                mpz_class square = h.square(a);
                EXPECT_LT(square, range);
                EXPECT_EQ(square % m, h.expected(a, a));
            }
        }
    }
}

// The largest operands each contract allows, where carries run furthest:
// both at the top of the working range, or any stored value times m - 1;
// modulo a random modulus and moduli just below and just above a power of
// 2 (all ones; the top bit and 1), whose quotient words and carries take
// their extreme forms.
TEST_P(Kernels, ExtremeOperands) {
    const MontgomeryKernel& kernel = *GetParam();
    std::mt19937_64 rng(KernelSeed + 1);
    enum class Form { Random, AllOnes, TopBitAndOne };
    for (int bits : sizesFor(kernel)) {
        for (Form form : {Form::Random, Form::AllOnes, Form::TopBitAndOne}) {
            SCOPED_TRACE("bits " + std::to_string(bits) + " modulus form " + std::to_string(static_cast<int>(form)));
            const mpz_class m = form == Form::AllOnes        ? mpz_class((mpz_class(1) << bits) - 1)
                                : form == Form::TopBitAndOne ? mpz_class((mpz_class(1) << (bits - 1)) + 1)
                                                             : oddModulus(rng, bits);
            KernelHarness h(kernel, m);
            mpz_class top = m * kernel.slack() - 1;
            struct Pair {
                mpz_class a, b;
            };
            const Pair pairs[] = {{top, top}, {h.r() - 1, m - 1}, {0, top}, {top, 0}, {1, 1}, {h.r() - 1, 0}};
            for (const Pair& p : pairs) {
                mpz_class product = h.multiply(p.a, p.b);
                EXPECT_LT(product, m * kernel.slack());
                EXPECT_EQ(product % m, h.expected(p.a, p.b));
            }
            // Squares of the edge values a squaring takes (below slack * m).
            for (const mpz_class& a : {mpz_class(0), mpz_class(1), mpz_class(m - 1), top}) {
                const mpz_class square = h.square(a);
                EXPECT_LT(square, m * kernel.slack());
                EXPECT_EQ(square % m, h.expected(a, a));
                const auto [first, second] = h.squarePair(a, m - 1);
                EXPECT_EQ(first, square);
                EXPECT_EQ(second % m, h.expected(m - 1, m - 1));
            }
        }
    }
}

// Montgomery parameters may reduce modulo m * (-m^-1 mod 2^limbBits), whose
// lowest limb is all ones (-1 mod 2^limbBits): a kernel may take a shorter
// path for it. Products and squares of such multiples, one at a time and in
// pairs, at every size where the multiple fits, with random and extreme
// operands.
TEST_P(Kernels, MultiplesWithAnAllOnesLowLimb) {
    const MontgomeryKernel& kernel = *GetParam();
    const int limbBits = kernel.limbBits();
    std::mt19937_64 rng(KernelSeed + 2);
    for (int bits : sizesFor(kernel)) {
        if (bits + limbBits > kernel.maxModulusBits()) continue;
        const mpz_class m = oddModulus(rng, bits);
        const mpz_class multiple = m * mpz_class(negativeInverse(limbsOfMpz(m, 1, limbBits)[0], limbBits));
        ASSERT_EQ(mpz_class(multiple + 1) % (mpz_class(1) << limbBits), 0);
        for (bool paired : {false, true}) {
            SCOPED_TRACE("seed " + std::to_string(KernelSeed + 2) + " bits " + std::to_string(bits) +
                         (paired ? " paired shape" : ""));
            KernelHarness h(kernel, multiple, paired);
            const mpz_class range = multiple * kernel.slack();
            const mpz_class a = below(rng, range), b = below(rng, range);
            const mpz_class operands[][2] = {{a, b}, {range - 1, range - 1}, {h.r() - 1, multiple - 1},
                                             {0, b}, {1, 1}, {a, multiple - 1}};
            for (const auto& o : operands) {
                const mpz_class product = h.multiply(o[0], o[1]);
                EXPECT_LT(product, range);
                EXPECT_EQ(product % multiple, h.expected(o[0], o[1]));
                const auto [first, second] = h.multiplyPair(o[0], o[1], a, a);
                EXPECT_EQ(first, product);
                EXPECT_EQ(second % multiple, h.expected(a, a));
            }
            // Squares alone and in pairs (each checked against the product
            // a * a), of operands a squaring takes: below slack * the multiple.
            for (const mpz_class& x : {a, b, mpz_class(range - 1), mpz_class(0), mpz_class(1), mpz_class(multiple - 1)}) {
                const mpz_class square = h.square(x);
                EXPECT_LT(square, range);
                EXPECT_EQ(square % multiple, h.expected(x, x));
                const auto [first, second] = h.squarePair(x, b);
                EXPECT_EQ(first, square);
                EXPECT_EQ(second, h.square(b));
                const auto [third, fourth] = h.squarePair(b, x);
                EXPECT_EQ(third, second);
                EXPECT_EQ(fourth, square);
            }
        }
    }
}

std::string kernelName(const ::testing::TestParamInfo<const MontgomeryKernel*>& info) {
    std::string name = info.param->name();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryKernelOnThisCpu, Kernels, ::testing::ValuesIn(montgomeryKernels().begin(), montgomeryKernels().end()),
                         kernelName);

TEST(KernelChoice, ChosenKernelServesEverySize) {
    for (int bits : {1, 2, 512, 2048, 2078, 2079, 3072, 4096, 4158, 4159, 8192}) {
        const MontgomeryKernel& kernel = montgomeryKernelFor(bits);
        EXPECT_GE(kernel.maxModulusBits(), bits);
        EXPECT_TRUE(kernel.runsOnThisCpu());
    }
    EXPECT_STREQ(montgomeryKernels()[0]->name(), "portable");
}

// A requested kernel is taken where this CPU runs it and it serves the size;
// any other request gets the kernel nothing was asked for.
TEST(KernelChoice, RequestedKernelWhereItRuns) {
    const MontgomeryKernel& unrequested2048 = montgomeryKernelFor(2048, nullptr);
    const MontgomeryKernel& unrequested8192 = montgomeryKernelFor(8192, nullptr);
    EXPECT_STREQ(unrequested8192.name(), "portable");  // beyond the other kernels' sizes
    struct Case {
        const char* requested;
        int bits;
    };
    const Case cases[] = {{"portable", 2048}, {"adx", 2048}, {"ifma", 2048}, {"adx", 4096}, {"ifma", 4096},
                          {"ifma", 8192},     {"avx9", 2048}, {"", 512},     {"IFMA", 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.requested) + " " + std::to_string(c.bits));
        const MontgomeryKernel& chosen = montgomeryKernelFor(c.bits, c.requested);
        const MontgomeryKernel* named = nullptr;
        for (const MontgomeryKernel* k : montgomeryKernels())
            if (std::string(k->name()) == c.requested) named = k;
        const bool honoured = named != nullptr && named->runsOnThisCpu() && c.bits <= named->maxModulusBits();
        if (honoured) {
            EXPECT_EQ(&chosen, named);
        } else {
            EXPECT_EQ(&chosen, c.bits == 2048 ? &unrequested2048 : &montgomeryKernelFor(c.bits, nullptr));
        }
    }
}

}  // namespace
