#pragma once
// OpenSSH's own private key file ("-----BEGIN OPENSSH PRIVATE KEY-----", what
// ssh-keygen writes): libcrypto reads none, so this small reader takes the
// unencrypted RSA form apart. The binary, in the SSH wire encoding:
// "openssh-key-v1\0", cipher name, KDF name, KDF options, the key count (1),
// the public key blob, then the private section: two equal check numbers,
// the key type "ssh-rsa", mpints n, e, d, iqmp, p, q, a comment, and padding
// bytes 1, 2, 3, ...

#include <string>

#include "cli/pem_keys.h"

// Whether text holds an OpenSSH private key (its begin line after white space).
bool isOpenSshPrivateKey(const std::string& text);

// n, e and d of an unencrypted OpenSSH RSA private key. A key protected by a
// passphrase is refused with the command that removes the passphrase from the
// file at keyPath.
ImportResult readOpenSshPrivateKey(const std::string& text, const std::string& keyPath);
