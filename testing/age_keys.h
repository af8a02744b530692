#pragma once
// RSA key pairs for the age format's tests and benchmarks, made by OpenSSL
// (never linked into the product): OpenSSL's key object, its PKCS#8 PEM for
// the age program, and its numbers as the age library takes them.

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/files/age/ssh_key.h"
#include "app/files/age/ssh_rsa.h"
#include "rsa/prepared_key.h"

// A key text: upper-case hexadecimal, four characters per 16-bit digit.
inline std::string hexOf(const BigNum& number) {
    std::string text(4 * static_cast<std::size_t>(number.reTop() + 1) + 1, '\0');
    number.toHex(text.data());
    text.pop_back();
    return text;
}

// An RSA key pair: OpenSSL's key, its PKCS#8 PEM, and its numbers for the library.
struct AgeTestKey {
    std::shared_ptr<EVP_PKEY> pkey;
    std::string pem;
    age::RsaPublicKey publicKey;
    BigNum privateExponent;

    age::SshRsaRecipient recipient() const { return age::SshRsaRecipient(publicKey); }
    age::SshRsaIdentity identity() const {
        const int bits = publicKey.modulus.bitLength();
        return age::SshRsaIdentity(publicKey, std::make_shared<const PreparedKey>(bits, hexOf(publicKey.modulus).c_str(),
                                                                                  hexOf(privateExponent).c_str(),
                                                                                  hexOf(publicKey.exponent).c_str()));
    }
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

