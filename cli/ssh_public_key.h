#pragma once
// An OpenSSH public key line, "ssh-rsa BASE64 [comment]" as in an
// authorized_keys or .pub file: the key blob holds the type name, then e and
// n as SSH mpints (RFC 4253, section 6.6).

#include <string>

#include "cli/pem_keys.h"

// Whether text starts like an OpenSSH public key line ("ssh-...").
bool isSshPublicKeyLine(const std::string& text);

// The RSA public key of the line's first key, or why there is none.
ImportResult readSshRsaPublicKey(const std::string& text);
