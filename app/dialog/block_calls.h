#pragma once
// The engine's block operations with their output buffer owned.

#include <string>

#include "app/files/malloc_bytes.h"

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

BlockOutput encryptWithKey(int keyBits, const KeyTexts& key, const unsigned char* input, int length);
BlockOutput decryptWithKey(int keyBits, const KeyTexts& key, const unsigned char* input, int length);
