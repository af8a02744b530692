// CRT decryption (PKCS #1 RSADP, second key form) with Garner's
// recombination: m1 = c^dP mod p, m2 = c^dQ mod q, h = qInv (m1 - m2) mod p,
// m = m2 + h q. With n = p q and p, q distinct primes that is c^d mod n for
// every c, so the result is powMod's; each result is still checked against
// the public exponent, so a wrong factor can never reach the output.

#include "rsa/crt_key.h"

#include <mutex>
#include <system_error>
#include <vector>

#include "rsa/division.h"

namespace {

// The exponents tried when the caller knows none: 65537 and the next odd
// numbers, the first candidates of the key generator's search.
constexpr int FirstGuessedExponent = 65537;
constexpr int GuessedExponents = 5;
// Keys remembered by recover.
constexpr std::size_t RememberedKeys = 8;

// Whether e * d - 1 can be a multiple of lambda(n): a^(e d - 1) = 1 (mod n)
// for a = 2. One exponentiation that rules out a wrong guess before the
// search for a factor spends many.
bool mayInvert(const PowerMod& modN, const BigNum& e, const BigNum& d) {
    BigNum k = e * d - BigNum(1);
    return modN(BigNum(2), k) == BigNum(1);
}

std::shared_ptr<const CrtKey> search(const BigNum& n, const BigNum& d, const BigNum* publicExponent) {
    if (n.bitLength() < 3 || isEven(n) || d.bitLength() == 0) return nullptr;
    std::vector<BigNum> candidates;
    if (publicExponent != nullptr) candidates.push_back(magnitudeOf(*publicExponent));
    for (int i = 0; i < GuessedExponents; ++i) candidates.emplace_back(FirstGuessedExponent + 2 * i);
    const PowerMod modN(n);
    for (const BigNum& e : candidates) {
        if (e.bitLength() == 0 || !mayInvert(modN, e, d)) continue;
        PrivateKeyParts parts;
        if (recoverPrivateKeyParts(n, e, d, parts)) return std::make_shared<const CrtKey>(n, e, d, parts);
    }
    return nullptr;
}

struct RememberedKey {
    BigNum n, d, e;  // e is 0 when the caller gave none
    std::shared_ptr<const CrtKey> key;
};

std::mutex rememberedMutex;
std::vector<RememberedKey> remembered;  // oldest first

}  // namespace

std::shared_ptr<const CrtKey> CrtKey::recover(const BigNum& n, const BigNum& d, const BigNum* publicExponent) {
    const BigNum modulus = magnitudeOf(n), exponent = magnitudeOf(d);
    const BigNum given = publicExponent != nullptr ? magnitudeOf(*publicExponent) : BigNum(0);
    {
        std::lock_guard<std::mutex> lock(rememberedMutex);
        for (const RememberedKey& r : remembered)
            if (r.n == modulus && r.d == exponent && r.e == given) return r.key;
    }
    std::shared_ptr<const CrtKey> key;
    try {
        key = search(modulus, exponent, publicExponent);
    } catch (const std::system_error&) {
        // The prime test of the factors found no random source: the plain
        // path needs none. Nothing is remembered, so a later call tries again.
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(rememberedMutex);
    if (remembered.size() == RememberedKeys) remembered.erase(remembered.begin());
    remembered.push_back({modulus, exponent, given, key});
    return key;
}

CrtKey::CrtKey(const BigNum& n, const BigNum& e, const BigNum& d, const PrivateKeyParts& parts)
    : n_(magnitudeOf(n)), e_(magnitudeOf(e)), d_(magnitudeOf(d)), parts_(parts),
      modP_(parts.p, MontgomeryUse::Paired), modQ_(parts.q, MontgomeryUse::Paired), modN_(n_) {}

std::optional<BigNum> CrtKey::decrypt(const BigNum& c) const {
    const BigNum& p = parts_.p;
    const BigNum& q = parts_.q;
    // The two halves side by side when the kernel can interleave them. c
    // (below n = p q, or at least below the square of R) goes in as it is:
    // entering Montgomery form reduces it.
    MontgomeryWorkspace workP, workQ;
    const auto [m1, m2] = MontgomeryParams::pairingPays(modP_, modQ_)
                              ? MontgomeryParams::powModPair(modP_, c, parts_.dP, workP, modQ_, c, parts_.dQ, workQ)
                              : std::pair{modP_.powMod(c, parts_.dP, workP), modQ_.powMod(c, parts_.dQ, workQ)};
    // m2 < q < p, so m1 - m2 lies above -p.
    const BigNum difference = m1 >= m2 ? m1 - m2 : m1 + p - m2;
    const BigNum h = modP_.multiplyMod(difference, parts_.qInv, workP);
    BigNum m = h * q + m2;
    m.normalize();
    BigNum reduced = c % n_;
    reduced.normalize();
    if (!(modN_(m, e_) == reduced)) return std::nullopt;
    return m;
}
