#pragma once
// The engine's block operations with their output buffer owned.

#include <cstdint>
#include <string>

#include "bignum/storage.h"
#include "rsa/engine.h"

class DialogHost;

// A key as the key boxes show it: hexadecimal exponent and modulus texts.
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

// The public exponent box's text when the encryption modulus box shows this
// modulus too (the two boxes then hold one key pair), else empty.
std::string publicExponentFor(const DialogHost& host, const std::string& modulus);

// Hooks that report a call's blocks to the host as bytes of an input of
// `total` bytes (the call's input starting `before` bytes into it, inBytes
// to a block), and ask the host whether to stop.
BlockOptions hostHooks(DialogHost& host, std::int64_t before, std::int64_t total, int inBytes);
