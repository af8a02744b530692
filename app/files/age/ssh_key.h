#pragma once
// RSA public keys in OpenSSH's forms: the wire blob (string "ssh-rsa",
// mpint e, mpint n) and the one-line form "ssh-rsa BASE64 comment" of
// authorized_keys files and age recipients.

#include <optional>
#include <string>
#include <string_view>

#include "bignum/bignum.h"

namespace age {

inline constexpr char SshRsaType[] = "ssh-rsa";

struct RsaPublicKey {
    BigNum modulus;
    BigNum exponent;
};

// The wire blob of the key.
std::string sshRsaBlob(const RsaPublicKey& key);

// "ssh-rsa " + padded base64 of the blob, then " " + comment unless it is empty.
std::string sshRsaLine(const RsaPublicKey& key, std::string_view comment);

struct SshKeyLine {
    std::optional<RsaPublicKey> key;
    std::string reason;  // why there is no key
};

// The key of an "ssh-rsa" line (white space around it and a comment after
// it allowed). Refused: another key type, base64 that is not canonical, a
// blob that is not an RSA key with a positive e and n, or one whose type
// differs from the line's.
SshKeyLine parseSshRsaLine(std::string_view line);

// The key of a wire blob, or nothing when it is not an ssh-rsa blob.
std::optional<RsaPublicKey> parseSshRsaBlob(std::string_view blob);

}  // namespace age
