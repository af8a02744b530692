// OAEP and the ssh-rsa stanza against OpenSSL's RSA-OAEP (SHA-256, MGF1-SHA-256,
// age's label), both ways, and the decoder's refusal of every damaged EM.

#include <gtest/gtest.h>

#include <functional>

#include "app/files/age/base64.h"
#include "app/files/age/oaep.h"
#include "app/files/age/rsa_bytes.h"
#include "app/files/age/ssh_rsa.h"
#include "tests/age/age_test_support.h"

namespace {

// Builds an OpenSSL context for RSA-OAEP with SHA-256 as both the OAEP hash and the MGF1 hash, and
// with the ssh-rsa label. Setup failures are recorded with EXPECT_EQ, so the context is still
// returned and the test carries on to report later mismatches.
std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> oaepContext(EVP_PKEY* pkey, bool encrypt) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(pkey, nullptr),
                                                                        EVP_PKEY_CTX_free);
    EXPECT_EQ(encrypt ? EVP_PKEY_encrypt_init(context.get()) : EVP_PKEY_decrypt_init(context.get()), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256()), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()), 1);
    // sizeof counts the string array's terminating zero byte, so one is taken off. Only the
    // label's characters go into the label hash.
    const std::size_t labelLength = sizeof(age::SshRsaLabel) - 1;
    // A "set0" call hands ownership of the buffer to the context, which frees it. That is why the
    // label is copied into memory from OPENSSL_malloc and is not passed directly.
    auto* label = static_cast<unsigned char*>(OPENSSL_malloc(labelLength));
    std::memcpy(label, age::SshRsaLabel, labelLength);
    EXPECT_EQ(EVP_PKEY_CTX_set0_rsa_oaep_label(context.get(), label, static_cast<int>(labelLength)), 1);
    return context;
}

// Returns an empty vector when OpenSSL refuses the ciphertext, and that can never equal the
// expected key. The output buffer is as long as the ciphertext, which is the modulus length and so
// longer than any plaintext. It is then cut to the length OpenSSL reports.
std::vector<unsigned char> opensslDecrypt(const AgeTestKey& key, const std::vector<unsigned char>& c) {
    auto context = oaepContext(key.pkey.get(), false);
    std::vector<unsigned char> m(c.size());
    std::size_t length = m.size();
    if (EVP_PKEY_decrypt(context.get(), m.data(), &length, c.data(), c.size()) != 1) return {};
    m.resize(length);
    return m;
}

// RSA ciphertext always has the modulus's byte length, which is EVP_PKEY_get_size. The whole
// buffer is therefore returned, and the written length is only checked through the call's result.
std::vector<unsigned char> opensslEncrypt(const AgeTestKey& key, const std::vector<unsigned char>& m) {
    auto context = oaepContext(key.pkey.get(), true);
    std::vector<unsigned char> c(static_cast<std::size_t>(EVP_PKEY_get_size(key.pkey.get())));
    std::size_t length = c.size();
    EXPECT_EQ(EVP_PKEY_encrypt(context.get(), c.data(), &length, m.data(), m.size()), 1);
    return c;
}

// The parameter is the key size in bits.
class SshRsaStanzaTest : public ::testing::TestWithParam<int> {};

// Both directions are tested. Our stanza body must open with OpenSSL to the same file key. A body
// that OpenSSL encrypts with its own random seed must unwrap through our identity.
TEST_P(SshRsaStanzaTest, OpenSslOpensOurStanzaAndWeOpenItsCiphertext) {
    const AgeTestKey& key = ageTestKey(GetParam());
    age::FileKey fileKey;
    age::fillRandom(fileKey.bytes());
    const std::vector<unsigned char> expected(fileKey.data(), fileKey.data() + age::FileKeyBytes);

    const age::Stanza stanza = key.recipient().wrap(fileKey);
    EXPECT_EQ(stanza.arguments, (std::vector<std::string>{"ssh-rsa", age::sshRsaTag(key.publicKey)}));
    // The body is exactly k = bits / 8 bytes: 256 for 2048 bits, 384 for 3072 and 512 for 4096.
    EXPECT_EQ(stanza.body.size(), static_cast<std::size_t>(GetParam() / 8));
    EXPECT_EQ(opensslDecrypt(key, stanza.body), expected);

    // The arguments, including the tag, are kept from our stanza so that the identity recognises
    // it as its own. Only the body comes from OpenSSL.
    const age::Stanza theirs{stanza.arguments, opensslEncrypt(key, expected)};
    const age::FileKey unwrapped = key.identity().unwrap({theirs});
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), unwrapped.data()));
}

INSTANTIATE_TEST_SUITE_P(KeySizes, SshRsaStanzaTest, ::testing::Values(2048, 3072, 4096));

// The tag is SHA-256 over the SSH wire blob, cut to 4 bytes and base64-encoded without padding.
// Four bytes are 32 bits, which make ceil(32 / 6) = 6 characters. A second 2048-bit key must give
// a different tag.
TEST(SshRsaTest, TagIsTheFirstFourBytesOfTheBlobsHash) {
    const AgeTestKey& key = ageTestKey(2048);
    const std::string blob = age::sshRsaBlob(key.publicKey);
    const age::Sha256Digest digest = age::sha256(bytesOf(blob));
    EXPECT_EQ(age::sshRsaTag(key.publicKey), age::encodeBase64Unpadded(std::span(digest).first(4)));
    EXPECT_EQ(age::sshRsaTag(key.publicKey).size(), 6u);
    EXPECT_NE(age::sshRsaTag(key.publicKey), age::sshRsaTag(ageTestKey(2048, 1).publicKey));
}

// A 1536-bit key is refused both as a recipient and as an identity. The identity's failure must
// give the KeyTooSmall reason, and ADD_FAILURE catches a constructor that does not throw.
TEST(SshRsaTest, RefusesKeysBelow2048Bits) {
    const AgeTestKey& key = ageTestKey(1536);
    EXPECT_THROW(key.recipient(), age::Failure);
    try {
        key.identity();
        ADD_FAILURE() << "made";
    } catch (const age::Failure& failure) {
        EXPECT_EQ(failure.reason(), age::Reason::KeyTooSmall);
    }
}

// Unwrap passes over the X25519 and scrypt stanzas and over a stanza whose tag belongs to another
// key, and it finds ours in last place. Failures are then told apart: stanzas that are not ours
// give NoMatchingKey, while our own tag with a bad body gives StanzaChanged.
TEST(SshRsaTest, SkipsOtherStanzasAndTellsAChangedOneFromNoMatch) {
    const AgeTestKey& key = ageTestKey(2048);
    age::FileKey fileKey;
    age::fillRandom(fileKey.bytes());
    const age::Stanza ours = key.recipient().wrap(fileKey);
    const age::Stanza otherKey = ageTestKey(2048, 1).recipient().wrap(fileKey);
    const age::Stanza x25519{{"X25519", "AAAA"}, patternBytes(32)};
    const age::Stanza scrypt{{"scrypt", "AAAA", "18"}, patternBytes(32)};
    const age::FileKey found = key.identity().unwrap({x25519, otherKey, scrypt, ours});
    EXPECT_TRUE(std::equal(found.data(), found.data() + 16, fileKey.data()));

    // NotAgeFile is returned only when unwrap succeeds. None of the expectations below accept it,
    // so an unwrap that succeeds fails the test.
    auto reasonOf = [&](const std::vector<age::Stanza>& stanzas) {
        try {
            key.identity().unwrap(stanzas);
        } catch (const age::Failure& failure) {
            return failure.reason();
        }
        return age::Reason::NotAgeFile;  // never: every case below fails
    };
    age::Stanza changed = ours;
    // Flipping one bit of the ciphertext makes RSA decryption give an unrelated EM, so the OAEP
    // check fails.
    changed.body[100] ^= 1;
    age::Stanza shortBody = ours;
    shortBody.body.pop_back();
    age::Stanza tooLarge = ours;  // a body above the modulus
    std::fill(tooLarge.body.begin(), tooLarge.body.end(), 0xFF);
    age::Stanza extraArgument = ours;
    extraArgument.arguments.push_back("x");
    EXPECT_EQ(reasonOf({x25519, otherKey}), age::Reason::NoMatchingKey);
    EXPECT_EQ(reasonOf({changed}), age::Reason::StanzaChanged);
    EXPECT_EQ(reasonOf({shortBody}), age::Reason::StanzaChanged);
    EXPECT_EQ(reasonOf({tooLarge}), age::Reason::StanzaChanged);
    // An extra argument makes the stanza's shape wrong. That is a header error, not a damaged
    // body.
    EXPECT_EQ(reasonOf({extraArgument}), age::Reason::MalformedHeader);
}

// The k-byte EM of a 16-byte message, made by hand with a fixed seed: DB
// unmasked, damaged, then masked (RFC 8017, 7.1.1).
std::vector<unsigned char> handMadeEm(const std::vector<unsigned char>& message, std::size_t k,
                                      const std::function<void(std::vector<unsigned char>& db)>& damage,
                                      unsigned char leadingByte) {
    // The EM is one leading byte, a 32-byte seed (SHA-256's length) and DB, so DB is k − 33 bytes.
    // For k = 256 that is 223.
    const std::size_t dbLength = k - 33;
    std::vector<unsigned char> db(dbLength, 0);
    // DB starts with lHash, the SHA-256 of the label. The zero bytes after it are the padding.
    const age::Sha256Digest labelHash = age::sha256(bytesOf(age::SshRsaLabel));
    std::copy(labelHash.begin(), labelHash.end(), db.begin());
    // The 0x01 separator comes right before the message. For a 16-byte message in a 223-byte DB it
    // sits at 206, the message fills 207 to 222, and the padding fills 32 to 205.
    db[dbLength - message.size() - 1] = 1;
    std::copy(message.begin(), message.end(), db.end() - static_cast<std::ptrdiff_t>(message.size()));
    // The damage is done before masking, so after unmasking the decoder sees DB exactly as the
    // damage left it.
    damage(db);
    // This is MGF1 with SHA-256. The target is XORed with digests of `from` and a four-byte
    // counter, taken for counter 0, 1 and so on until the target is covered. Only the counter's
    // low byte is set, which is enough for the 7 blocks a 223-byte DB needs.
    auto mask = [](const std::vector<unsigned char>& from, std::vector<unsigned char>& target) {
        for (std::uint32_t counter = 0, at = 0; at < target.size(); ++counter) {
            const unsigned char count[4] = {0, 0, 0, static_cast<unsigned char>(counter)};
            const age::Sha256Digest block = age::sha256(from, count);
            for (std::size_t i = 0; i < block.size() && at < target.size(); ++i) target[at++] ^= block[i];
        }
    };
    // A fixed seed makes the EM the same on every run, unlike the encoder's random seed.
    std::vector<unsigned char> seed = patternBytes(32, 7);
    // The order matters. DB is masked with the seed first, and the seed is then masked from the
    // already masked DB, the same way the decoder undoes it.
    mask(seed, db);
    mask(db, seed);
    std::vector<unsigned char> em = {leadingByte};
    em.insert(em.end(), seed.begin(), seed.end());
    em.insert(em.end(), db.begin(), db.end());
    return em;
}

// The encoder's EM and the hand-made EM must both decode to the message. The 0xEE fill shows that
// a decode which writes nothing cannot pass.
TEST(OaepTest, DecodesWhatItEncodesAndWhatIsMadeByHand) {
    const std::vector<unsigned char> message = patternBytes(16);
    for (const std::vector<unsigned char>& em :
         {age::oaepEncode(message, age::SshRsaLabel, 256), handMadeEm(message, 256, [](auto&) {}, 0)}) {
        std::vector<unsigned char> decoded(16, 0xEE);
        EXPECT_TRUE(age::oaepDecode(em, age::SshRsaLabel, decoded));
        EXPECT_EQ(decoded, message);
    }
}

TEST(OaepTest, RefusesEveryDamagedEncodingAndClearsTheMessage) {
    const std::size_t k = 256;
    // The separator's index in DB is 223 − 16 − 1 = 206.
    const std::size_t separator = k - 33 - 17;  // in DB
    const std::vector<unsigned char> message = patternBytes(16);
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>& db)> damage;
        unsigned char leadingByte;
        std::string label;
        std::size_t expectedLength;
    };
    // Each case changes one thing. Another label gives a different lHash, and lengths of 17 or 15
    // ask for a message whose length does not match the 16 encoded bytes.
    const Case cases[] = {
        {"a leading byte of 1", [](auto&) {}, 1, age::SshRsaLabel, 16},
        {"another label", [](auto&) {}, 0, "age-encryption.org/v1/X25519", 16},
        {"a changed label hash", [](auto& db) { db[5] ^= 0x40; }, 0, age::SshRsaLabel, 16},
        {"a non-zero padding byte", [](auto& db) { db[40] = 1; }, 0, age::SshRsaLabel, 16},
        {"a non-zero byte just before the separator", [&](auto& db) { db[separator - 1] = 0x80; }, 0,
         age::SshRsaLabel, 16},
        {"a separator of 0", [&](auto& db) { db[separator] = 0; }, 0, age::SshRsaLabel, 16},
        {"a separator of 2", [&](auto& db) { db[separator] = 2; }, 0, age::SshRsaLabel, 16},
        {"a message one byte longer than expected", [](auto&) {}, 0, age::SshRsaLabel, 17},
        {"a message one byte shorter than expected", [](auto&) {}, 0, age::SshRsaLabel, 15},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> em = handMadeEm(message, k, c.damage, c.leadingByte);
        std::vector<unsigned char> out(c.expectedLength, 0xEE);
        EXPECT_FALSE(age::oaepDecode(em, c.label, out)) << c.what;
        // After a refusal the output must be all zeros, never the 0xEE fill or part of a message.
        // This holds even when its length does not fit the encoding.
        EXPECT_EQ(out, std::vector<unsigned char>(c.expectedLength, 0)) << c.what;
    }
}

}  // namespace
