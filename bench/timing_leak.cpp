// Three classes of ciphertext blocks, each measurement's class drawn at
// random: one fixed block (F), random blocks below n (R) and blocks whose
// plaintext is small, below 2^16 (S). F against R shows a time that depends
// on the ciphertext, S against R one that depends on the plaintext. Inputs
// come from pools made before the timing, so a measurement is one call.
// dudect's cropping is applied too: besides all measurements, t over those
// below the 50th and 90th percentile of the path's times, which drops the
// long tail that other work on a shared machine adds.
//
// The earlier decryption (sliding windows with zero windows skipped,
// Garner's recombination on BigNum values, no blinding) lives only here, as
// the negative control: it must show a leak, so that the test is known to
// see one.

#include "bench/timing_leak.h"

#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bench/block_fixture.h"
#include "bench/openssl_private_key.h"
#include "rsa/block_power.h"
#include "rsa/division.h"
#include "rsa/factor_recovery.h"
#include "rsa/montgomery/montgomery_kernel.h"
#include "rsa/montgomery/montgomery_params.h"

namespace {

constexpr int KeyBits = BlockFixture::KeyBits;
constexpr int BlockBytes = BlockFixture::CipherBlockBytes;
constexpr int PoolSize = 2048;
enum Class { Fixed, Random, Small, ClassCount };
const char* const PairNames[] = {"fixed vs random ciphertext", "small vs random plaintext"};

struct Input {
    BigNum number;
    std::vector<unsigned char> bigEndian;
};

struct Pools {
    std::array<std::vector<Input>, ClassCount> inputs;
};

Input inputOf(const mpz_class& c) { return {fromMpz(c), bigEndianBytes(c, BlockBytes)}; }

Pools makePools(const GmpKeyPair& key) {
    std::mt19937_64 rng(20261217);
    Pools pools;
    const mpz_class fixed = randomMpzBits(rng, KeyBits) % key.n;
    for (int i = 0; i < PoolSize; ++i) {
        pools.inputs[Fixed].push_back(inputOf(fixed));
        pools.inputs[Random].push_back(inputOf(randomMpzBits(rng, KeyBits) % key.n));
        const mpz_class small = static_cast<unsigned long>(rng() & 0xFFFF);
        pools.inputs[Small].push_back(inputOf(gmpPowMod(small, key.e, key.n)));
    }
    return pools;
}

// Welch's t between two samples, from sums.
struct Moments {
    double n = 0, sum = 0, squares = 0;
    void add(double x) {
        n += 1;
        sum += x;
        squares += x * x;
    }
    double mean() const { return sum / n; }
    double variance() const { return (squares - sum * sum / n) / (n - 1); }
};

double welchT(const Moments& a, const Moments& b) {
    if (a.n < 2 || b.n < 2) return 0;
    return (a.mean() - b.mean()) / std::sqrt(a.variance() / a.n + b.variance() / b.n);
}

struct Timing {
    Class type;
    double cycles;
};

uint64_t cycles() {
    _mm_lfence();
    const uint64_t t = __rdtsc();
    _mm_lfence();
    return t;
}

using Operation = std::function<void(const Input&)>;

// 1.5 * measurements calls, so that each pair of classes gets `measurements`.
std::vector<Timing> measure(const Operation& operation, const Pools& pools, long long measurements) {
    std::mt19937_64 rng(20261218);
    std::vector<Timing> timings;
    const long long calls = measurements * 3 / 2;
    timings.reserve(static_cast<std::size_t>(calls));
    for (int i = 0; i < 100; ++i) operation(pools.inputs[Random][static_cast<std::size_t>(i)]);  // warm up
    for (long long i = 0; i < calls; ++i) {
        const auto type = static_cast<Class>(rng() % ClassCount);
        const Input& input = pools.inputs[type][rng() % PoolSize];
        const uint64_t start = cycles();
        operation(input);
        timings.push_back({type, static_cast<double>(cycles() - start)});
    }
    return timings;
}

// t of each pair over the timings below the cut (all of them for an infinite cut).
std::array<double, 2> pairTs(const std::vector<Timing>& timings, double cut) {
    std::array<Moments, ClassCount> moments;
    for (const Timing& t : timings)
        if (t.cycles < cut) moments[t.type].add(t.cycles);
    return {welchT(moments[Fixed], moments[Random]), welchT(moments[Small], moments[Random])};
}

double percentile(std::vector<double> values, double share) {
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

void report(const std::string& path, const std::vector<Timing>& timings) {
    std::vector<double> all;
    all.reserve(timings.size());
    for (const Timing& t : timings) all.push_back(t.cycles);
    const double cuts[] = {INFINITY, percentile(all, 0.5), percentile(all, 0.9)};
    std::array<std::array<double, 2>, 3> ts;
    for (int c = 0; c < 3; ++c) ts[c] = pairTs(timings, cuts[c]);
    for (int pair = 0; pair < 2; ++pair) {
        double largest = 0;
        for (const auto& t : ts) largest = std::max(largest, std::fabs(t[pair]));
        std::printf("| %-34s | %-27s | %8.2f | %8.2f | %8.2f | %8.2f | %10.0f |\n", path.c_str(), PairNames[pair],
                    ts[0][pair], ts[1][pair], ts[2][pair], largest, percentile(all, 0.5));
    }
}

// The decryption before the constant-time work: sliding-window powMod on
// each half, Garner's recombination on BigNum values, no blinding.
class VariableTimeDecryption {
public:
    explicit VariableTimeDecryption(const GmpKeyPair& key)
        : p_(fromMpz(key.p)), q_(fromMpz(key.q)), modP_(p_), modQ_(q_) {
        recoverPrivateKeyParts(fromMpz(key.n), fromMpz(key.e), fromMpz(key.d), parts_);
    }
    BigNum operator()(const BigNum& c) const {
        const BigNum m1 = modP_.powMod(c, parts_.dP), m2 = modQ_.powMod(c, parts_.dQ);
        const BigNum difference = m1 >= m2 ? m1 - m2 : m1 + p_ - m2;
        BigNum m = ((difference * parts_.qInv) % p_) * q_ + m2;
        m.normalize();
        return m;
    }

private:
    BigNum p_, q_;
    MontgomeryParams modP_, modQ_;
    PrivateKeyParts parts_;
};

}  // namespace

void runTimingLeakTest(long long measurements, const std::string& pathFilter) {
    if (measurements <= 0) return;
    const GmpKeyPair& key = blockFixture()->key;
    const Pools pools = makePools(key);
    const BigNum n = fromMpz(key.n), d = fromMpz(key.d);
    const std::string publicHex = key.publicHex();
    const BlockPower crt = BlockPower::forKey(n, d, publicHex.c_str());
    const BlockPower plain(n, d);
    const OpenSslPrivateKey openssl(key);
    const VariableTimeDecryption earlier(key);
    const char* kernel = montgomeryKernelFor(KeyBits / 2).name();

    struct Path {
        std::string name;
        Operation operation;
    };
    const Path paths[] = {
        {std::string("tessarin CRT (") + kernel + ")", [&](const Input& in) { crt(in.number); }},
        {std::string("tessarin plain (") + kernel + ")", [&](const Input& in) { plain(in.number); }},
        {"OpenSSL RSA_private_decrypt", [&](const Input& in) { openssl.decrypt(in.bigEndian); }},
        {"earlier variable-time CRT (control)", [&](const Input& in) { earlier(in.number); }},
    };
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\nTiming leak test, %d bits: %lld measurements per class pair and path, classes interleaved at "
                "random; Welch's t over all measurements and below the 50th and 90th percentile (|t| > 4.5: "
                "a leak); load average %.2f at the start\n\n",
                KeyBits, measurements, load[0]);
    std::printf("| %-34s | %-27s | %8s | %8s | %8s | %8s | %10s |\n", "path", "classes", "t all", "t <p50",
                "t <p90", "max |t|", "cycles p50");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(29, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(12, '-').c_str());
    const std::regex picked(pathFilter.empty() ? std::string(".") : pathFilter);
    for (const Path& path : paths) {
        if (!std::regex_search(path.name, picked)) continue;
        report(path.name, measure(path.operation, pools, measurements));
        std::fflush(stdout);
    }
    getloadavg(load, 3);
    std::printf("\nload average %.2f at the end\n", load[0]);
}
