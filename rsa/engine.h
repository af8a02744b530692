#pragma once
// The engine's three entry operations. They never throw: every failure becomes
// one of the result codes below. Texts and buffers they hand out are allocated
// with malloc and belong to the caller, who releases them with std::free.

#include <functional>

enum EngineResult : int {
    ResultOk = 0,
    ResultNoMemory = -1,      // storage could not be obtained (aError kind 1)
    ResultAccess = -2,        // aError kind 2 (never raised)
    ResultArithmetic = -3,    // aError kind 3 or 4: zero modulus
    ResultKeySize = -4,       // keyBits below 32
    ResultOther = -5,         // any other aError: in practice a non-hex key text
    ResultCancelled = -6,     // the caller asked to stop (only with BlockOptions)
};

// Makes an RSA key pair of keyBits bits and stores the hexadecimal texts of the
// public exponent, the private exponent and the modulus. Returns a result code;
// on -4 nothing is written, on -1 from the texts all three are set to null.
int generateKeys(int keyBits, char** eText, char** dText, char** nText);

// Cuts input into blocks of B - 1 bytes (B = keyBits rounded up to bytes),
// raises each to the exponent modulo the modulus and writes B-byte blocks,
// little-endian. *output receives a zero-filled buffer of
// length + length/(B-1) + max(B-1, 8) bytes.
int encryptBlocks(int keyBits, const char* modulusText, const char* exponentText, int length,
                  const unsigned char* input, int* outLength, unsigned char** output);

// The inverse: B-byte blocks to (B - 1)-byte blocks, followed by a zero byte.
// Buffer size length + length/B + max(B, 8).
int decryptBlocks(int keyBits, const char* modulusText, const char* exponentText, int length,
                  const unsigned char* input, int* outLength, unsigned char** output);

// Hooks, thread count and hints for long calls of the block operations. Both hooks
// are called on the calling thread only, between blocks.
struct BlockOptions {
    // Blocks done so far and the call's total; `done` never decreases and
    // reaches `total` when the call succeeds.
    std::function<void(long long done, long long total)> progress;
    // True stops the call: the blocks in hand finish, no other starts, and the
    // call returns ResultCancelled.
    std::function<bool()> cancelRequested;
    // Threads that share the blocks (never more than there are blocks);
    // 0 takes blockThreadCount().
    int threads = 0;
    // The key's public exponent in hexadecimal, when the caller knows it (null
    // otherwise). Decryption uses it to find the key's primes and decrypt
    // through them; the output is the same with or without it.
    const char* publicExponentText = nullptr;
};

// The number of threads a call uses by default: TESSARIN_THREADS when it holds
// a positive number, else the cores this process may run on.
int blockThreadCount();

// encryptBlocks and decryptBlocks with hooks. The output is byte for byte the
// same whatever the thread count. After a failure or a cancel *outLength
// counts the blocks completed from the start of the input, and the buffer is
// zero after them.
int encryptBlocksWith(int keyBits, const char* modulusText, const char* exponentText, int length,
                      const unsigned char* input, int* outLength, unsigned char** output,
                      const BlockOptions& options);
int decryptBlocksWith(int keyBits, const char* modulusText, const char* exponentText, int length,
                      const unsigned char* input, int* outLength, unsigned char** output,
                      const BlockOptions& options);
