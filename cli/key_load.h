#pragma once
// Key files as the command line reads them: the one check both front ends
// use (app/files/key_check.h) for the role the command gives the key, its
// reasons in English, and the key prepared once for the whole run.

#include <memory>
#include <optional>
#include <string>

#include "app/files/parsed_key.h"

struct LoadedKey {
    std::string path;
    std::shared_ptr<const ParsedKey> parsed;

    int bits() const { return parsed->bits(); }
    const std::string& exponent() const { return parsed->exponent(); }
    const std::string& modulus() const { return parsed->modulus(); }
};

struct KeyLoad {
    std::optional<LoadedKey> key;
    std::string reason;  // why there is no key
};

// Reads, checks and prepares a key file as a key of `role`: encryption uses
// a key as public, decryption as private.
KeyLoad loadKeyFile(const std::string& path, KeyRole role);

// Why key texts of a bits-bit key cannot be used, in words, for a fault of
// keyFault or pairFault ("line 2 (exponent) is not hexadecimal", "the
// modulus is even", "their moduli differ"...).
std::string keyFaultReason(KeyFault fault, int bits, const std::string& exponent, const std::string& modulus);
