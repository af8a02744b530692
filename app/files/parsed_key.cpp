/*
 * Turns a key's texts into a shared, prepared ParsedKey once keyFault passes them, and tests a
 * public and a private key as one pair with a random block.
 */
#include "app/files/parsed_key.h"

#include <algorithm>
#include <new>
#include <vector>

#include "bignum/random.h"
#include "rsa/block_layout.h"
#include "rsa/block_output.h"

namespace {

// An empty hint becomes a null pointer, so the prepared key gets no public exponent rather than an
// empty text.
const char* hintText(const std::string& hint) { return hint.empty() ? nullptr : hint.c_str(); }

std::vector<unsigned char> randomBlock(int bytes) {
    std::vector<unsigned char> block(static_cast<std::size_t>(bytes));
    // Each byte keeps the low eight bits of one random15 value.
    for (unsigned char& byte : block) byte = static_cast<unsigned char>(random15());
    return block;
}

}  // namespace

// m_prepared is built from the c_str of m_exponent and m_modulus, which works only because those
// members are declared, and so filled, before it.
ParsedKey::ParsedKey(int keyBits, KeyRole role, std::string exponent, std::string modulus, const std::string& hint)
    : m_role(role),
      m_exponent(std::move(exponent)),
      m_modulus(std::move(modulus)),
      m_prepared(keyBits, m_modulus.c_str(), m_exponent.c_str(), hintText(hint)) {}

ParsedKey::Parse ParsedKey::parse(int keyBits, KeyRole role, std::string exponent, std::string modulus,
                                  const std::string& publicExponentHint) {
    const KeyFault fault = keyFault(keyBits, role, exponent, modulus);
    if (fault != KeyFault::None) return {nullptr, fault};
    // The texts are hexadecimal by now: the only aError left is storage,
    // which the front ends catch as an allocation failure.
    try {
        return {std::make_shared<const ParsedKey>(keyBits, role, std::move(exponent), std::move(modulus),
                                                  publicExponentHint),
                KeyFault::None};
    } catch (const aError&) {
        // Any aError from preparing the key is reported as std::bad_alloc, the one failure parse
        // promises.
        throw std::bad_alloc();
    }
}

KeyFault pairFault(const ParsedKey& publicKey, const ParsedKey& privateKey) {
    if (publicKey.bits() != privateKey.bits()) return KeyFault::SizesDiffer;
    if (publicKey.prepared().modulus() != privateKey.prepared().modulus()) return KeyFault::ModuliDiffer;
    // Sizes and moduli are compared first; only then is a random block of a full plain block's
    // size sent through both keys, on one thread.
    const std::vector<unsigned char> block = randomBlock(plainBlockBytes(publicKey.bits()));
    BlockOptions oneThread;
    oneThread.threads = 1;
    const int length = static_cast<int>(block.size());
    const BlockOutput cipher = encryptWithKey(publicKey.prepared(), block.data(), length, oneThread);
    if (cipher.result != ResultOk) throw std::bad_alloc();
    const BlockOutput back = decryptWithKey(privateKey.prepared(), cipher.bytes.get(), cipher.length, oneThread);
    if (back.result != ResultOk) throw std::bad_alloc();
    return std::equal(block.begin(), block.end(), back.bytes.get()) ? KeyFault::None : KeyFault::NotInverse;
}
