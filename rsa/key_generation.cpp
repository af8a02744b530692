#include "rsa/key_generation.h"

#include <algorithm>

#include "bignum/random.h"
#include "bignum/storage.h"
#include "fft/fft_product.h"
#include "rsa/division.h"
#include "rsa/pow_mod.h"
#include "rsa/engine.h"
#include "rsa/number_theory.h"
#include "rsa/primes.h"
#include "rsa/result_codes.h"

namespace {

constexpr int FirstPublicExponent = 65537;

struct KeyPair {
    BigNum e, d, n;
};

// Two distinct primes of keyBits / 2 and keyBits - keyBits / 2 bits whose
// product has exactly keyBits bits; both are drawn again until it has. Their
// confirmation rounds run only for a pair of the right length, so a pair
// thrown away for its length costs none; the bases are drawn when the primes
// are found, so the draws keep their order. A pair whose confirmation fails
// (a composite that passed the search's round) is drawn again as a whole.
void drawPrimes(int keyBits, BigNum& p, BigNum& q, BigNum& n) {
    for (;;) {
        PrimeCandidate first = randomPrimeCandidate(keyBits / 2);
        PrimeCandidate second;
        do {
            second = randomPrimeCandidate(keyBits - keyBits / 2);
        } while (second.value == first.value);
        n = fftProduct(first.value, second.value);
        if (n.bitLength() == keyBits && passesConfirmation(first) && passesConfirmation(second)) {
            p = first.value;
            q = second.value;
            return;
        }
    }
}

// A pair that fails the consistency check is thrown away and made again from
// new primes.
KeyPair makeCheckedKeyPair(int keyBits) {
    for (;;) {
        KeyPair keys;
        BigNum p, q;
        drawPrimes(keyBits, p, q, keys.n);
        choosePublicAndPrivate(p, q, keys.e, keys.d);
        if (passesPairwiseCheck(keys.e, keys.d, keys.n, keyBits)) return keys;
    }
}

using OwnedText = MallocPtr<char>;

// A buffer for the hexadecimal text of x: 4 characters per digit and a NUL.
OwnedText textBufferFor(const BigNum& x) {
    return OwnedText(static_cast<char*>(allocateBytes(4 * static_cast<std::size_t>(x.reTop()) + 5)));
}

// Allocates the three texts (e, d, n in this order), writes them and hands
// them to the caller; if one cannot be allocated none is handed out.
int handOutTexts(const KeyPair& keys, char** eText, char** dText, char** nText) {
    OwnedText e = textBufferFor(keys.e);
    OwnedText d = e ? textBufferFor(keys.d) : nullptr;
    OwnedText n = d ? textBufferFor(keys.n) : nullptr;
    if (!n) {
        *eText = *dText = *nText = nullptr;
        return ResultNoMemory;
    }
    keys.e.toHex(e.get());
    keys.d.toHex(d.get());
    keys.n.toHex(n.get());
    *eText = e.release();
    *dText = d.release();
    *nText = n.release();
    return ResultOk;
}

}  // namespace

void choosePublicAndPrivate(const BigNum& p, const BigNum& q, BigNum& e, BigNum& d) {
    BigNum one(1);
    BigNum two(2);
    BigNum L = lcm(p - one, q - one);
    BigNum candidate(FirstPublicExponent);
    for (;; candidate += two) {
        if (gcd(candidate, L) != one) continue;
        BigNum inverse = invMod(candidate, L);
        if (!isZero(inverse) && inverse != candidate && fftProduct(inverse, candidate) % L == one) {
            e = candidate;
            d = inverse;
            return;
        }
    }
}

// The private half in constant time, as every decryption runs it.
bool passesPairwiseCheck(const BigNum& e, const BigNum& d, const BigNum& n, int keyBits) {
    BigNum block = randomBits(keyBits - 1);
    block.normalize();
    const PowerMod modN(n);
    const SecretExponent secret(d, std::max(n.bitLength(), d.bitLength()));
    return modN.secret(modN(block, e), secret) == block;
}

int generateKeys(int keyBits, char** eText, char** dText, char** nText) {
    if (keyBits < 32) return ResultKeySize;
    try {
        seedRandom();
        return handOutTexts(makeCheckedKeyPair(keyBits), eText, dText, nText);
    } catch (...) {
        // For instance the kernel refusing random bytes: "other".
        return resultCodeOf(std::current_exception());
    }
}
