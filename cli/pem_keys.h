#pragma once
// RSA keys in OpenSSL's PEM forms, encoded and decoded by libcrypto. Numbers
// travel as hexadecimal texts; libcrypto does no arithmetic here beyond
// checking the structure of what it reads.

#include <optional>
#include <string>

// The numbers of an RSA private key, as upper-case hexadecimal texts.
struct RsaPrivateHex {
    std::string n, e, d, p, q, dP, dQ, qInv;
};

struct PemResult {
    std::optional<std::string> pem;
    std::string reason;  // why there is no PEM
};

// "-----BEGIN PUBLIC KEY-----": the SubjectPublicKeyInfo of (n, e).
PemResult publicKeyPem(const std::string& modulusHex, const std::string& exponentHex);

// "-----BEGIN PRIVATE KEY-----": the unencrypted PKCS#8 form.
PemResult privateKeyPem(const RsaPrivateHex& key);

// n, e and d of an RSA key, as key texts: upper-case hexadecimal, four
// characters per 16-bit digit. A public key has no d.
struct ImportedKey {
    int bits = 0;  // of the modulus
    std::string modulus, publicExp, privateExp;
    bool isPrivate() const { return !privateExp.empty(); }
};

struct ImportResult {
    std::optional<ImportedKey> key;
    std::string reason;
};

// An RSA private key in PEM (PKCS#8 or PKCS#1).
ImportResult readRsaPrivateKey(const std::string& pemBytes);

// An RSA public key in PEM: SubjectPublicKeyInfo ("BEGIN PUBLIC KEY") or
// PKCS#1 ("BEGIN RSA PUBLIC KEY").
ImportResult readRsaPublicKey(const std::string& pemBytes);

// Whether PEM text holds a public key rather than a private one.
bool holdsPublicKeyPem(const std::string& pemBytes);

// The key text of a big-endian unsigned number.
std::string keyTextOfBytes(const unsigned char* bytes, std::size_t count);
