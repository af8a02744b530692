#pragma once
// The refusals of a foreign or damaged ciphertext: checked before decryption
// (whole blocks, each below the modulus) and after it (the record's size field
// and its zero padding), so that nothing but the encrypted file is written.

#include <cstddef>
#include <optional>
#include <string>

#include "cli/key_load.h"

// Why `length` bytes cannot be a ciphertext of `key`, or nothing.
std::optional<std::string> ciphertextProblem(const LoadedKey& key, const unsigned char* bytes, std::size_t length);

// Why a decrypted record of `length` bytes (whole plaintext blocks) is not
// what encrypting a file gives: its size field does not fit the blocks (too
// large, or a whole block fewer than there are), or non-zero bytes follow the
// file's bytes.
std::optional<std::string> decryptedRecordProblem(const LoadedKey& key, const unsigned char* record,
                                                  std::size_t length);
