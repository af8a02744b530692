#pragma once
// Writing the two key files of a pair, as the dialog saves them: line 1 the
// size, line 2 the exponent, line 3 the modulus, each ended by CR LF; the
// decryption key file owner-only.

#include <string>

struct KeyPairTexts {
    int bits = 0;
    std::string publicExp, privateExp, modulus;
};

struct KeyPairPaths {
    std::string encryptionKey = "RSAkeyEC1.bin";
    std::string decryptionKey = "RSAkeyDC1.bin";
    bool replace = false;  // --force: existing key files may be replaced
};

// Writes both files or neither and names them on standard output; reports a failure on standard error and
// returns false. Without `replace`, an existing file is left alone and the
// pair is refused: a replaced decryption key loses every file made for it.
bool writeKeyPairFiles(const KeyPairTexts& keys, const KeyPairPaths& paths);

// Refuses, as a usage error, two options naming the same file.
void requireTwoFiles(const KeyPairPaths& paths);
