// CRT decryption (PKCS #1 RSADP, second key form) with Garner's
// recombination: m1 = c^dP mod p, m2 = c^dQ mod q, h = qInv (m1 - m2) mod p,
// m = m2 + h q. With n = p q and p, q distinct primes that is c^d mod n for
// every c, so the result is powMod's; each result is still checked against
// the public exponent, so a wrong factor can never reach the output.
//
// All of it on fixed-length words: c blinded (c r^e mod n), both halves
// raised by MontgomeryParams' private-value exponentiation, h by two
// Montgomery products with q^-1 R mod p, the product h q by schoolbook
// rows over all words, the blinding taken out (times r^-1) and the result
// checked; no branch and no memory access depends on c, d or the primes.

#include "rsa/crt_key.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "rsa/division.h"
#include "rsa/montgomery/montgomery_limbs.h"
#include "rsa/pow_mod.h"

namespace {

// The exponents tried when the caller knows none: 65537 and the next odd
// numbers, the first candidates of the key generator's search.
constexpr int FirstGuessedExponent = 65537;
constexpr int GuessedExponents = 5;
// Keys remembered by recover.
constexpr std::size_t RememberedKeys = 8;

// Whether e * d - 1 can be a multiple of lambda(n): a^(e d - 1) = 1 (mod n)
// for a = 2. One exponentiation that rules out a wrong guess before the
// search for a factor spends many. Like the search, it runs once per key and
// is variable-time.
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

// a - b over count words, plus m when that borrows (a, b < m): below m.
void subtractModulo(uint64_t* r, const uint64_t* a, const uint64_t* b, const uint64_t* m, int count) {
    using u128 = unsigned __int128;
    uint64_t borrow = 0;
    for (int i = 0; i < count; ++i) {
        const u128 difference = static_cast<u128>(a[i]) - b[i] - borrow;
        r[i] = static_cast<uint64_t>(difference);
        borrow = static_cast<uint64_t>(difference >> 127);
    }
    const uint64_t take = 0 - borrow;
    uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
        const u128 sum = static_cast<u128>(r[i]) + (m[i] & take) + carry;
        r[i] = static_cast<uint64_t>(sum);
        carry = static_cast<uint64_t>(sum >> 64);
    }
}

// r (count words) = addend + a b, for a product that fits; every row of
// products runs over all words.
void multiplyAdd(uint64_t* r, int count, const uint64_t* a, int aCount, const uint64_t* b, int bCount,
                 const uint64_t* addend) {
    using u128 = unsigned __int128;
    std::memcpy(r, addend, sizeof(uint64_t) * count);
    for (int i = 0; i < aCount; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < bCount && i + j < count; ++j) {
            const u128 sum = static_cast<u128>(a[i]) * b[j] + r[i + j] + carry;
            r[i + j] = static_cast<uint64_t>(sum);
            carry = static_cast<uint64_t>(sum >> 64);
        }
        for (int k = i + bCount; k < count; ++k) {
            const u128 sum = static_cast<u128>(r[k]) + carry;
            r[k] = static_cast<uint64_t>(sum);
            carry = static_cast<uint64_t>(sum >> 64);
        }
    }
}

// Whether the count words of a and b are equal, looking at every word.
bool sameWords(const uint64_t* a, const uint64_t* b, int count) {
    uint64_t difference = 0;
    for (int i = 0; i < count; ++i) difference |= a[i] ^ b[i];
    return difference == 0;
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
    : n_(magnitudeOf(n)), e_(magnitudeOf(e)), parts_(parts),
      modP_(parts.p, MontgomeryUse::Paired), modQ_(parts.q, MontgomeryUse::Paired), modN_(n_),
      d_(d, std::max(n_.bitLength(), d.bitLength())),
      dP_(parts.dP, parts.p.bitLength()), dQ_(parts.dQ, parts.q.bitLength()),
      nWords_((n_.bitLength() + 63) / 64), pWords_((parts.p.bitLength() + 63) / 64),
      primes_(2 * pWords_), qInverse_(modP_.storedWords()), blinding_(modN_, n_, e_) {
    limbsOf(primes_.words(), parts.p, pWords_, 64);
    limbsOf(primes_.words() + pWords_, parts.q, pWords_, 64);
    MontgomeryWorkspace w;
    modP_.fit(w);
    LimbBuffer qInv(pWords_);
    limbsOf(qInv.words(), parts.qInv, pWords_, 64);
    modP_.enterWords(qInverse_.words(), qInv.words(), pWords_, w);
}

// m = m2 + h q with h = (m1 - m2) q^-1 mod p: the difference enters
// Montgomery form (times R), the product with q^-1 R takes one R out again,
// leaving takes the other.
void CrtKey::garner(uint64_t* m, const uint64_t* m1, const uint64_t* m2, MontgomeryWorkspace& workP) const {
    LimbBuffer buffer(2 * pWords_ + modP_.storedWords());
    uint64_t* difference = buffer.words();
    uint64_t* h = difference + pWords_;
    uint64_t* stored = h + pWords_;
    subtractModulo(difference, m1, m2, primes_.words(), pWords_);
    modP_.enterWords(stored, difference, pWords_, workP);
    modP_.multiplyStored(stored, stored, qInverse_.words(), workP);
    modP_.leaveWords(h, pWords_, stored, workP);
    LimbBuffer addend(nWords_);
    std::memset(addend.words(), 0, sizeof(uint64_t) * nWords_);
    std::memcpy(addend.words(), m2, sizeof(uint64_t) * std::min(pWords_, nWords_));
    multiplyAdd(m, nWords_, h, pWords_, primes_.words() + pWords_, pWords_, addend.words());
}

// m^e mod n against c mod n (e is public: its products follow its bits).
bool CrtKey::passesCheck(const uint64_t* m, const uint64_t* reducedC, MontgomeryWorkspace& workN) const {
    const int stored = modN_.storedWords();
    LimbBuffer buffer(2 * stored + nWords_);
    uint64_t* x = buffer.words();
    uint64_t* power = x + stored;
    uint64_t* result = power + stored;
    modN_.enterWords(x, m, nWords_, workN);
    modN_.powerStoredPublic(power, x, e_, workN);
    modN_.leaveWords(result, nWords_, power, workN);
    return sameWords(result, reducedC, nWords_);
}

BigNum CrtKey::resultRecord() const { return BigNum(digitsOfLimbs(nWords_, 64), 0, 4, 0); }

std::optional<BigNum> CrtKey::decrypt(const BigNum& c) const {
    BigNum result = resultRecord();
    if (!decryptInto(c, result)) return std::nullopt;
    return result;
}

bool CrtKey::decryptInto(const BigNum& c, BigNum& result) const {
    // Only a number longer than any block of the key is reduced first: its
    // length is public.
    const int inWords = modN_.inputWords();
    if (c.bitLength() > modN_.inputBits()) return decryptInto(c % n_, result);
    MontgomeryWorkspace workN, workP, workQ;
    modN_.fit(workN);
    modP_.fit(workP);
    modQ_.fit(workQ);
    const int stored = modN_.storedWords();
    LimbBuffer buffer(inWords + 4 * stored + 5 * nWords_ + 2 * pWords_);
    uint64_t* in = buffer.words();
    uint64_t* cStored = in + inWords;
    uint64_t* forward = cStored + stored;
    uint64_t* inverse = forward + stored;
    uint64_t* mStored = inverse + stored;
    uint64_t* blinded = mStored + stored;
    uint64_t* reducedC = blinded + nWords_;
    uint64_t* mBlinded = reducedC + nWords_;
    uint64_t* m = mBlinded + nWords_;
    uint64_t* m1 = m + nWords_;
    uint64_t* m2 = m1 + pWords_;

    limbsOf(in, c, inWords, 64);
    modN_.enterWords(cStored, in, inWords, workN);
    blinding_.next(forward, inverse, workN);
    modN_.multiplyStored(forward, cStored, forward, workN);
    modN_.leaveWords(blinded, nWords_, forward, workN);  // c r^e mod n
    modN_.leaveWords(reducedC, nWords_, cStored, workN);

    // blinded < n < the square of each prime's R.
    if (MontgomeryParams::pairingPays(modP_, modQ_)) {
        MontgomeryParams::powModSecretPair(modP_, m1, pWords_, blinded, nWords_, dP_, workP, modQ_, m2, pWords_,
                                           blinded, nWords_, dQ_, workQ);
    } else {
        modP_.powModSecretWords(m1, pWords_, blinded, nWords_, dP_, workP);
        modQ_.powModSecretWords(m2, pWords_, blinded, nWords_, dQ_, workQ);
    }
    garner(mBlinded, m1, m2, workP);

    modN_.enterWords(mStored, mBlinded, nWords_, workN);
    modN_.multiplyStored(mStored, mStored, inverse, workN);
    modN_.leaveWords(m, nWords_, mStored, workN);
    if (!passesCheck(m, reducedC, workN)) return false;
    setFromLimbs(result, m, nWords_, 64);
    return true;
}

BigNum CrtKey::decryptPlain(const BigNum& c) const {
    MontgomeryWorkspace w;
    return modN_.powModSecret(c, d_, w);
}
