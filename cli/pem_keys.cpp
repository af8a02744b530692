#include "cli/pem_keys.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

void freeOpenSslText(char* text) { OPENSSL_free(text); }

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BN_clear_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using OpenSslText = std::unique_ptr<char, Deleter<freeOpenSslText>>;
using DecoderContext = std::unique_ptr<OSSL_DECODER_CTX, Deleter<OSSL_DECODER_CTX_free>>;

// libcrypto's reason for the last failure, or `fallback` when it gave none.
std::string libcryptoReason(const char* fallback) {
    const unsigned long error = ERR_peek_last_error();
    const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
    ERR_clear_error();
    return reason != nullptr ? reason : fallback;
}

Bignum bignumOfHex(const std::string& hex) {
    BIGNUM* number = nullptr;
    if (BN_hex2bn(&number, hex.c_str()) == 0) return nullptr;
    return Bignum(number);
}

// An EVP_PKEY from named hexadecimal numbers.
Pkey rsaKeyOf(const std::vector<std::pair<const char*, const std::string*>>& numbers, int selection) {
    ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder) return nullptr;
    std::vector<Bignum> held;  // the builder refers to them until to_param
    for (const auto& [name, hex] : numbers) {
        held.push_back(bignumOfHex(*hex));
        if (!held.back() || OSSL_PARAM_BLD_push_BN(builder.get(), name, held.back().get()) != 1) return nullptr;
    }
    Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, selection, params.get()) != 1)
        return nullptr;
    return Pkey(key);
}

PemResult pemOf(const Pkey& key, bool privateKey) {
    PemResult result;
    Bio bio(BIO_new(BIO_s_mem()));
    const bool written = key && bio &&
                         (privateKey ? PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
                                     : PEM_write_bio_PUBKEY(bio.get(), key.get())) == 1;
    if (!written) {
        result.reason = libcryptoReason("libcrypto could not encode the key");
        return result;
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    result.pem = std::string(data, static_cast<std::size_t>(length));
    return result;
}

// Upper-case hexadecimal with four characters per 16-bit digit, as key texts
// are written: leading zeros dropped, then the first digit filled to four.
std::string keyTextOf(const BIGNUM* number) {
    OpenSslText hex(BN_bn2hex(number));
    std::string text = hex ? hex.get() : "";
    text.erase(0, text.find_first_not_of('0') == std::string::npos ? text.size() : text.find_first_not_of('0'));
    text.insert(0, (4 - text.size() % 4) % 4, '0');
    return text;
}

std::optional<std::string> keyTextParam(const EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &number) != 1) return std::nullopt;
    const Bignum held(number);
    return keyTextOf(number);
}

// Never asks for a pass phrase: an encrypted key simply fails to read.
int noPassPhrase(char*, int, int, void*) { return -1; }

}  // namespace

PemResult publicKeyPem(const std::string& modulusHex, const std::string& exponentHex) {
    return pemOf(rsaKeyOf({{OSSL_PKEY_PARAM_RSA_N, &modulusHex}, {OSSL_PKEY_PARAM_RSA_E, &exponentHex}},
                          EVP_PKEY_PUBLIC_KEY),
                 false);
}

PemResult privateKeyPem(const RsaPrivateHex& key) {
    return pemOf(rsaKeyOf({{OSSL_PKEY_PARAM_RSA_N, &key.n},
                           {OSSL_PKEY_PARAM_RSA_E, &key.e},
                           {OSSL_PKEY_PARAM_RSA_D, &key.d},
                           {OSSL_PKEY_PARAM_RSA_FACTOR1, &key.p},
                           {OSSL_PKEY_PARAM_RSA_FACTOR2, &key.q},
                           {OSSL_PKEY_PARAM_RSA_EXPONENT1, &key.dP},
                           {OSSL_PKEY_PARAM_RSA_EXPONENT2, &key.dQ},
                           {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, &key.qInv}},
                          EVP_PKEY_KEYPAIR),
                 true);
}

namespace {

// n, e and, for a private key, d of an RSA EVP_PKEY.
ImportResult importedOf(const EVP_PKEY* key, bool privateKey) {
    ImportResult result;
    if (!EVP_PKEY_is_a(key, "RSA")) {
        result.reason = std::string("not an RSA key but ") + EVP_PKEY_get0_type_name(key);
        return result;
    }
    ImportedKey imported;
    imported.bits = EVP_PKEY_get_bits(key);
    auto n = keyTextParam(key, OSSL_PKEY_PARAM_RSA_N);
    auto e = keyTextParam(key, OSSL_PKEY_PARAM_RSA_E);
    auto d = privateKey ? keyTextParam(key, OSSL_PKEY_PARAM_RSA_D) : std::optional<std::string>("");
    if (!n || !e || !d) {
        result.reason = "the key lacks its modulus or an exponent";
        return result;
    }
    imported.modulus = *n;
    imported.publicExp = *e;
    imported.privateExp = *d;
    result.key = std::move(imported);
    return result;
}

}  // namespace

bool holdsPublicKeyPem(const std::string& pemBytes) {
    return pemBytes.find("-----BEGIN PUBLIC KEY-----") != std::string::npos ||
           pemBytes.find("-----BEGIN RSA PUBLIC KEY-----") != std::string::npos;
}

ImportResult readRsaPublicKey(const std::string& pemBytes) {
    EVP_PKEY* decoded = nullptr;
    const DecoderContext decoder(OSSL_DECODER_CTX_new_for_pkey(&decoded, "PEM", nullptr, "RSA",
                                                               EVP_PKEY_PUBLIC_KEY, nullptr, nullptr));
    const auto* data = reinterpret_cast<const unsigned char*>(pemBytes.data());
    std::size_t length = pemBytes.size();
    const bool read = decoder && OSSL_DECODER_from_data(decoder.get(), &data, &length) == 1;
    const Pkey key(decoded);
    if (!read || !key) {
        ImportResult result;
        result.reason = "not an RSA public key in PEM form (" + libcryptoReason("unreadable") + ")";
        return result;
    }
    return importedOf(key.get(), false);
}

std::string keyTextOfBytes(const unsigned char* bytes, std::size_t count) {
    const Bignum number(BN_bin2bn(bytes, static_cast<int>(count), nullptr));
    return number ? keyTextOf(number.get()) : std::string();
}

ImportResult readRsaPrivateKey(const std::string& pemBytes) {
    ImportResult result;
    Bio bio(BIO_new_mem_buf(pemBytes.data(), static_cast<int>(pemBytes.size())));
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassPhrase, nullptr) : nullptr);
    if (!key) {
        result.reason = "not an unencrypted private key in PEM form (" + libcryptoReason("unreadable") + ")";
        return result;
    }
    return importedOf(key.get(), true);
}
