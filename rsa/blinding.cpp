#include "rsa/blinding.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "rsa/division.h"
#include "rsa/number_theory.h"

Blinding::Blinding(const MontgomeryParams& modN, const BigNum& n, const BigNum& e)
    : modN_(modN), n_(magnitudeOf(n)), e_(magnitudeOf(e)), words_((n_.bitLength() + 63) / 64),
      pair_(2 * modN.storedWords()) {}

// Uniform bits below n's top bit, so below n; straight from the kernel, as
// decryptions may run on several threads.
void Blinding::randomBelowModulus(uint64_t* words) const {
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    const std::size_t size = sizeof(uint64_t) * words_;
    for (std::size_t filled = 0; filled < size;) {
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    const int topBits = (n_.bitLength() - 1) % 64;
    words[words_ - 1] &= topBits == 0 ? 0 : (uint64_t{1} << topBits) - 1;
}

// u = r s mod n is inverted the ordinary way (variable-time, but u tells
// nothing about r without s); r^-1 = u^-1 s. A u without an inverse (r or s
// sharing a factor with n, or 0) is drawn again.
void Blinding::draw(MontgomeryWorkspace& w) const {
    const int stored = modN_.storedWords();
    LimbBuffer buffer(3 * stored + 3 * words_);
    uint64_t* rStored = buffer.words();
    uint64_t* sStored = rStored + stored;
    uint64_t* product = sStored + stored;
    uint64_t* r = product + stored;
    uint64_t* s = r + words_;
    uint64_t* u = s + words_;
    for (;;) {
        randomBelowModulus(r);
        randomBelowModulus(s);
        modN_.enterWords(rStored, r, words_, w);
        modN_.enterWords(sStored, s, words_, w);
        modN_.multiplyStored(product, rStored, sStored, w);
        modN_.leaveWords(u, words_, product, w);
        BigNum inverse = invMod(bigNumFromLimbs(u, words_, 64), n_);
        inverse = inverse.reSign < 0 ? n_ - (magnitudeOf(inverse) % n_) : inverse % n_;
        inverse.normalize();
        if (isZero(inverse)) continue;
        limbsOf(u, inverse, words_, 64);
        modN_.enterWords(product, u, words_, w);
        modN_.multiplyStored(pair_.words() + stored, product, sStored, w);
        modN_.powerStoredPublic(pair_.words(), rStored, e_, w);
        return;
    }
}

void Blinding::next(uint64_t* forward, uint64_t* inverse, MontgomeryWorkspace& w) const {
    const int stored = modN_.storedWords();
    std::lock_guard<std::mutex> lock(mutex_);
    if (uses_ == UsesPerDraw) {
        draw(w);
        uses_ = 0;
    }
    ++uses_;
    uint64_t* pair = pair_.words();
    std::memcpy(forward, pair, sizeof(uint64_t) * stored);
    std::memcpy(inverse, pair + stored, sizeof(uint64_t) * stored);
    modN_.squareStored(pair, pair, w);
    modN_.squareStored(pair + stored, pair + stored, w);
}
