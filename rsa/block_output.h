#pragma once
// The block operations with their output buffer owned, for callers in C++.

#include <string>

#include "bignum/storage.h"
#include "rsa/engine.h"

class PreparedKey;

// A key as its texts: hexadecimal exponent and modulus.
struct KeyTexts {
    std::string exponent;
    std::string modulus;
};

// What a block operation delivered: its result code and the bytes it wrote.
// After a failure `bytes` may hold a partial output or be null; `length` is
// then what was completed (0 when nothing was).
struct BlockOutput {
    int result = 0;
    MallocBytes bytes;
    int length = 0;
};

// options: progress and cancel hooks and the thread count (see BlockOptions).
BlockOutput encryptWithKey(int keyBits, const KeyTexts& key, const unsigned char* input, int length,
                           BlockOptions options = {});
// publicExponent: the key's public exponent when it is known (empty
// otherwise), which lets the engine decrypt faster through the key's primes;
// the output is the same without it.
BlockOutput decryptWithKey(int keyBits, const KeyTexts& key, const std::string& publicExponent,
                           const unsigned char* input, int length, BlockOptions options = {});

// The same with a key prepared once for every call (rsa/prepared_key.h).
BlockOutput encryptWithKey(const PreparedKey& key, const unsigned char* input, int length, BlockOptions options = {});
BlockOutput decryptWithKey(const PreparedKey& key, const unsigned char* input, int length, BlockOptions options = {});
