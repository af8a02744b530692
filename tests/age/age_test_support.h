#pragma once
// Keys, files and commands for the age tests: RSA keys made by OpenSSL (with
// their PEM for the age binary), sealing and opening in memory, files with
// hand-made payloads, and the age and ssh-keygen programs run in a folder.

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "app/files/age/age_file.h"
#include "app/files/age/failure.h"
#include "app/files/age/ssh_key.h"
#include "app/files/age/symmetric.h"

// An RSA key pair: OpenSSL's key, its PKCS#8 PEM, and its numbers for the library.
struct AgeTestKey {
    std::shared_ptr<EVP_PKEY> pkey;
    std::string pem;
    age::RsaPublicKey publicKey;
    BigNum privateExponent;

    age::SshRsaRecipient recipient() const { return age::SshRsaRecipient(publicKey); }
    age::SshRsaIdentity identity() const { return age::SshRsaIdentity(publicKey, privateExponent); }
    std::string sshLine() const { return age::sshRsaLine(publicKey, "test"); }
};

inline BigNum numberOfParam(EVP_PKEY* pkey, const char* name) {
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(pkey, name, &value) != 1) std::abort();
    char* hex = BN_bn2hex(value);
    BigNum number(hex);
    OPENSSL_free(hex);
    BN_free(value);
    return magnitudeOf(number);
}

inline AgeTestKey makeAgeTestKey(int bits) {
    std::shared_ptr<EVP_PKEY> pkey(EVP_RSA_gen(static_cast<unsigned>(bits)), EVP_PKEY_free);
    if (!pkey) std::abort();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return AgeTestKey{pkey, std::string(data, static_cast<std::size_t>(length)),
                      {numberOfParam(pkey.get(), OSSL_PKEY_PARAM_RSA_N), numberOfParam(pkey.get(), OSSL_PKEY_PARAM_RSA_E)},
                      numberOfParam(pkey.get(), OSSL_PKEY_PARAM_RSA_D)};
}

// The key of `bits` bits numbered `which`, made once per process.
inline const AgeTestKey& ageTestKey(int bits, int which = 0) {
    static std::mutex guard;
    static std::map<std::pair<int, int>, AgeTestKey> made;
    std::lock_guard<std::mutex> lock(guard);
    auto found = made.find({bits, which});
    if (found == made.end()) found = made.emplace(std::pair(bits, which), makeAgeTestKey(bits)).first;
    return found->second;
}

using Bytes = std::vector<unsigned char>;
constexpr std::size_t Chunk = age::ChunkBytes;

inline std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
inline std::string textOf(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// Bytes that differ from one position to the next.
inline std::vector<unsigned char> patternBytes(std::size_t size, unsigned seed = 1) {
    std::vector<unsigned char> bytes(size);
    std::mt19937 rng(seed);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
    return bytes;
}

inline std::vector<unsigned char> sealBytes(const std::vector<age::SshRsaRecipient>& recipients,
                                            const std::vector<unsigned char>& plain, bool armored = false) {
    age::VectorSink sink;
    age::AgeWriter writer(recipients, sink, armored);
    writer.write(plain);
    writer.finish();
    return sink.bytes();
}

// Opens a file in memory; throws what AgeReader throws.
inline std::vector<unsigned char> openBytes(const age::SshRsaIdentity& identity, const std::vector<unsigned char>& file) {
    age::SpanSource source(file);
    age::BufferedSource in(source);
    age::AgeReader reader(identity, in);
    std::vector<unsigned char> plain;
    while (!reader.finished()) {
        const std::span<const unsigned char> chunk = reader.next();
        plain.insert(plain.end(), chunk.begin(), chunk.end());
    }
    return plain;
}

// One chunk of a hand-made payload: its plaintext size and nonce flag.
struct ChunkPlan {
    std::size_t size;
    bool final;
};

// A payload made by hand: a fixed nonce, then the planned chunks, sealed
// with the payload key of fileKey and numbered in order.
inline std::vector<unsigned char> craftPayload(const age::FileKey& fileKey, const std::vector<ChunkPlan>& chunks) {
    const std::vector<unsigned char> nonce(age::PayloadNonceBytes, 0x5A);
    std::vector<unsigned char> payload = nonce;
    age::ChaCha20Poly1305 aead(age::hkdfSha256(fileKey.bytes(), nonce, "payload"));
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        age::ChaCha20Poly1305::Nonce chunkNonce{};
        for (int i = 0; i < 8; ++i) chunkNonce[10 - i] = static_cast<unsigned char>(index >> (8 * i));
        chunkNonce[11] = chunks[index].final ? 1 : 0;
        const std::vector<unsigned char> plain = patternBytes(chunks[index].size, static_cast<unsigned>(index));
        std::vector<unsigned char> sealed(plain.size() + age::ChaCha20Poly1305::TagBytes);
        aead.seal(chunkNonce, plain, sealed.data());
        payload.insert(payload.end(), sealed.begin(), sealed.end());
    }
    return payload;
}

// A whole file for a key with a hand-made payload.
inline std::vector<unsigned char> craftFile(const AgeTestKey& key, const std::vector<ChunkPlan>& chunks) {
    age::FileKey fileKey;
    age::fillRandom(fileKey.bytes());
    const std::string header = age::headerText({key.recipient().wrap(fileKey)}, fileKey);
    std::vector<unsigned char> file = bytesOf(header);
    const std::vector<unsigned char> payload = craftPayload(fileKey, chunks);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// Runs a shell command; its exit status.
inline int runShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A text quoted for the shell.
inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
