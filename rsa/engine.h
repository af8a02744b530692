#pragma once
// The engine's three entry operations. They never throw: every failure becomes
// one of the result codes below. Texts and buffers they hand out are allocated
// with malloc and belong to the caller, who releases them with std::free.

enum EngineResult : int {
    ResultOk = 0,
    ResultNoMemory = -1,      // storage could not be obtained (aError kind 1)
    ResultAccess = -2,        // aError kind 2 (never raised)
    ResultArithmetic = -3,    // aError kind 3 or 4: zero modulus
    ResultKeySize = -4,       // keyBits below 32
    ResultOther = -5,         // any other aError: in practice a non-hex key text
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
