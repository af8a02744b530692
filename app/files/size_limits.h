#pragma once
// The largest files the handlers can carry through the engine, whose lengths,
// output lengths and buffer sizes are 32-bit signed ints.

#include <cstdint>

// Largest plain file (bytes) for keyBits: its record, the record's ciphertext,
// the encryption buffer and the buffer that decrypts that ciphertext again all
// stay at or below 2^31 - 1 bytes. keyBits below 32: the engine refuses those
// keys itself, and only the record's own limit applies.
std::int64_t largestPlainFile(int keyBits);

// Largest ciphertext file (bytes) whose decryption buffer stays at or below
// 2^31 - 1 bytes for keyBits.
std::int64_t largestCiphertext(int keyBits);
