#pragma once
// A key parsed and checked once, from its texts, and prepared for the engine:
// the object both front ends hold for a run and hand to every chunk and
// thread, so nothing is parsed or set up again per call.

#include <memory>
#include <string>

#include "app/files/key_check.h"
#include "rsa/prepared_key.h"

class ParsedKey {
public:
    struct Parse {
        std::shared_ptr<const ParsedKey> key;  // null unless fault is None
        KeyFault fault = KeyFault::None;
    };

    // Checks the texts (keyFault) and prepares the key that passes.
    // publicExponentHint: a private key's public exponent when it is known
    // (empty otherwise), with which decryption goes faster through the key's
    // primes; a hint that does not fit is no help but no fault either.
    // Failure: std::bad_alloc.
    static Parse parse(int keyBits, KeyRole role, std::string exponent, std::string modulus,
                       const std::string& publicExponentHint = {});

    int bits() const { return m_prepared.keyBits(); }
    KeyRole role() const { return m_role; }
    const std::string& exponent() const { return m_exponent; }
    const std::string& modulus() const { return m_modulus; }
    const PreparedKey& prepared() const { return m_prepared; }

    ParsedKey(int keyBits, KeyRole role, std::string exponent, std::string modulus, const std::string& hint);

private:
    KeyRole m_role;
    std::string m_exponent, m_modulus;
    PreparedKey m_prepared;
};

// Whether a public and a private key are one pair: SizesDiffer, ModuliDiffer,
// NotInverse when a random plaintext block encrypted with the one does not
// come back through the other, or None. Failure: std::bad_alloc, and
// std::system_error when the system gives no random bytes.
KeyFault pairFault(const ParsedKey& publicKey, const ParsedKey& privateKey);
