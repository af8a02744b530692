#pragma once
// Key files as the command line reads them: the dialog's reader, then the
// refusals that keep a broken key from making ciphertext that never decrypts.

#include <optional>
#include <string>

struct LoadedKey {
    std::string path;
    int bits = 0;          // 512, 1024, 1536 or 2048
    std::string exponent;  // key texts, line ends dropped
    std::string modulus;
};

struct KeyLoad {
    std::optional<LoadedKey> key;
    std::string reason;  // why there is no key
};

// Reads and checks a key file: line 1 one of the four sizes; lines 2 and 3
// hexadecimal key texts of at most bits/4 characters; the modulus odd, with
// more than bits - 8 and at most bits bits (so that every plaintext block is
// below it and every ciphertext block fits its slot); the exponent not zero.
KeyLoad loadKeyFile(const std::string& path);

// Why key texts of a bits-bit key cannot be used, or nothing when they can.
std::optional<std::string> keyTextsProblem(int bits, const std::string& exponent, const std::string& modulus);

// Whether the exponent is a private one: longer than half the modulus. Public
// exponents are short (65537 from our key generation and from OpenSSL).
bool holdsPrivateExponent(const LoadedKey& key);

// What a key is loaded for. A private exponent used as a public one would let
// anyone with the public key read the files, or publish the private key.
enum class KeyUse {
    Any,
    Encryption,  // refuses a decryption key
    Decryption,  // refuses an encryption key
};

// loadKeyFile, then the refusal of a key of the other kind.
KeyLoad loadKeyFileFor(const std::string& path, KeyUse use);
