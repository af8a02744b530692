/*
 * Implements OAEP padding with SHA-256. oaepEncode lays out EM in one buffer, with spans for the
 * seed and for DB. oaepDecode removes both masks on a wiped copy, then folds every check into one
 * value without branching on the decoded bytes. xorMask is the MGF1 step both use.
 */
#include "app/files/age/oaep.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "app/files/age/secret.h"
#include "app/files/age/symmetric.h"

namespace age {

namespace {

constexpr std::size_t HashBytes = Sha256Bytes;

std::span<const unsigned char> labelBytes(std::string_view label) {
    return {reinterpret_cast<const unsigned char*>(label.data()), label.size()};
}

// target ^= MGF1-SHA-256(seed) over target's length (RFC 8017, B.2.1).
void xorMask(std::span<const unsigned char> seed, std::span<unsigned char> target) {
    // The counter starts at 0 and is hashed big-endian after the seed. Each 32-byte block covers
    // the next part of target, and the last block may be partial: a 223-byte DB takes 7 blocks.
    for (std::uint32_t counter = 0; !target.empty(); ++counter) {
        const std::array<unsigned char, 4> count = {
            static_cast<unsigned char>(counter >> 24), static_cast<unsigned char>(counter >> 16),
            static_cast<unsigned char>(counter >> 8), static_cast<unsigned char>(counter)};
        Sha256Digest block = sha256(seed, count);
        const std::size_t take = std::min(target.size(), block.size());
        for (std::size_t i = 0; i < take; ++i) target[i] ^= block[i];
        // Each block is derived from the seed, so it is wiped after use.
        OPENSSL_cleanse(block.data(), block.size());
        target = target.subspan(take);
    }
}

}  // namespace

std::vector<unsigned char> oaepEncode(std::span<const unsigned char> message, std::string_view label, std::size_t k) {
    std::vector<unsigned char> em(k, 0);
    const std::span<unsigned char> seed = std::span(em).subspan(1, HashBytes);
    const std::span<unsigned char> db = std::span(em).subspan(1 + HashBytes);
    const Sha256Digest labelHash = sha256(labelBytes(label));
    std::copy(labelHash.begin(), labelHash.end(), db.begin());
    // DB ends with 0x01 and then the message, and the bytes between the label hash and the 0x01
    // stay zero from em's initialization. With k = 256 and a 16-byte message, DB is 223 bytes and
    // 0x01 sits at index 206.
    db[db.size() - message.size() - 1] = 0x01;
    std::copy(message.begin(), message.end(), db.end() - static_cast<std::ptrdiff_t>(message.size()));
    fillRandom(seed);
    // Masks DB with the seed first, then the seed with the masked DB; decoding undoes these in the
    // opposite order.
    xorMask(seed, db);
    xorMask(db, seed);
    return em;
}

bool oaepDecode(std::span<const unsigned char> em, std::string_view label, std::span<unsigned char> message) {
    std::fill(message.begin(), message.end(), 0);
    // This early return branches only on lengths, not on the content of EM.
    if (em.size() < OaepMinimumBytes + message.size()) return false;  // sizes are public
    WipedBytes work(em.size());
    std::copy(em.begin(), em.end(), work.data());
    const std::span<unsigned char> seed = work.bytes().subspan(1, HashBytes);
    const std::span<unsigned char> db = work.bytes().subspan(1 + HashBytes);
    // Recovers the seed from the masked DB first, then unmasks DB with that seed.
    xorMask(db, seed);
    xorMask(seed, db);

    // Non-zero bits in `wrong` mark a failed check; nothing branches on them.
    unsigned wrong = work.data()[0];
    const Sha256Digest labelHash = sha256(labelBytes(label));
    wrong |= static_cast<unsigned>(CRYPTO_memcmp(db.data(), labelHash.data(), HashBytes));
    const std::size_t separator = db.size() - message.size() - 1;
    for (std::size_t i = HashBytes; i < separator; ++i) wrong |= db[i];
    wrong |= db[separator] ^ 0x01u;

    // All ones when nothing was wrong, else zero: keeps or clears the message.
    const unsigned char keep = static_cast<unsigned char>(((wrong | (0u - wrong)) >> 31) - 1u);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = db[separator + 1 + i] & keep;
    return keep != 0;
}

}  // namespace age
