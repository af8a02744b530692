#pragma once
// A key set up once for the block operations: its two texts parsed and the
// exponentiation prepared for the modulus (Montgomery parameters, and the CRT
// parts of a private key whose primes can be found). Every block of every
// call with the key, on any thread, shares it; it never changes after
// construction.

#include "bignum/bignum.h"
#include "rsa/block_power.h"
#include "rsa/engine.h"

class PreparedKey {
public:
    // Parses the modulus, then the exponent, as the block operations do.
    // publicExponentText (null when unknown) helps a private key find its
    // primes, as BlockOptions::publicExponentText does. Failure: aError (kind
    // 5 for a character that is not hexadecimal, kind 1 for storage).
    PreparedKey(int keyBits, const char* modulusText, const char* exponentText,
                const char* publicExponentText = nullptr);

    int keyBits() const { return keyBits_; }
    const BigNum& modulus() const { return modulus_; }
    const BigNum& exponent() const { return exponent_; }
    // block^exponent mod modulus, digit for digit what powMod gives.
    BigNum power(const BigNum& block) const { return power_(block); }

private:
    int keyBits_;
    BigNum modulus_;
    BigNum exponent_;
    BlockPower power_;
};

// encryptBlocksWith and decryptBlocksWith (rsa/engine.h) with a prepared key:
// the same bytes, result codes and buffer for the key's size and texts, with
// nothing parsed or set up per call. options.publicExponentText is not used
// (the key was told it when prepared).
int encryptPreparedBlocks(const PreparedKey& key, int length, const unsigned char* input, int* outLength,
                          unsigned char** output, const BlockOptions& options);
int decryptPreparedBlocks(const PreparedKey& key, int length, const unsigned char* input, int* outLength,
                          unsigned char** output, const BlockOptions& options);
