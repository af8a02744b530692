#pragma once
// The byte layout of the block operations (encryptBlocks, decryptBlocks),
// shared by the engine and every caller that sizes their buffers and files.

#include <algorithm>

// B, the ciphertext block: keyBits rounded up to whole bytes. Plaintext blocks
// are one byte less, so that each is below a modulus of the full key size.
constexpr int cipherBlockBytes(int keyBits) { return keyBits / 8 + (keyBits % 8 != 0 ? 1 : 0); }
constexpr int plainBlockBytes(int keyBits) { return cipherBlockBytes(keyBits) - 1; }

// The output buffer of a block operation on `length` input bytes cut into
// inBytes-byte blocks: length + length / inBytes + max(inBytes, 8), room for
// every output block and, after a decryption, the closing zero byte.
constexpr long long outputBufferBytes(long long length, int inBytes) {
    return length + length / inBytes + std::max(inBytes, 8);
}

struct BlockOptions;

// encryptBlocks and decryptBlocks (rsa/engine.h), and their forms with
// options, encryptBlocksWith and decryptBlocksWith.
using BlockOperation = int (*)(int keyBits, const char* modulusText, const char* exponentText, int length,
                               const unsigned char* input, int* outLength, unsigned char** output);
using BlockOperationWith = int (*)(int keyBits, const char* modulusText, const char* exponentText, int length,
                                   const unsigned char* input, int* outLength, unsigned char** output,
                                   const BlockOptions& options);
