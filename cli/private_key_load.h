#pragma once
// The private key that decrypt -k names: a decryption key file, a PEM private
// key (PKCS#1 or PKCS#8) or an unencrypted OpenSSH private key.

#include <optional>
#include <string>

#include "cli/pem_keys.h"

struct PrivateKeyLoad {
    // n and d, and e when the file holds it (not a decryption key file).
    std::optional<ImportedKey> key;
    std::string reason;
    bool keyFile = true;  // neither PEM nor OpenSSH: read as a key file
};

PrivateKeyLoad loadPrivateKey(const std::string& path);
