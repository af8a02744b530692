#pragma once
// The ssh-rsa recipient type: the stanza "-> ssh-rsa TAG" with TAG the
// unpadded base64 of the first 4 bytes of SHA-256 over the key's wire blob,
// and as body the RSA-OAEP encryption (SHA-256, MGF1-SHA-256, label
// "age-encryption.org/v1/ssh-rsa") of the file key. The RSA operations run on
// the engine: the public one with PowerMod, the private one through the
// private key prepared for block decryption (by CRT when its primes are
// known).

#include <memory>
#include <string>
#include <vector>

#include "app/files/age/secret.h"
#include "app/files/age/ssh_key.h"
#include "app/files/age/stanza.h"
#include "rsa/pow_mod.h"
#include "rsa/prepared_key.h"

namespace age {

// Smaller RSA keys neither seal nor open files (age refuses them too).
constexpr int MinimumRsaBits = 2048;
inline constexpr char SshRsaLabel[] = "age-encryption.org/v1/ssh-rsa";

// The stanza's tag for a key.
std::string sshRsaTag(const RsaPublicKey& key);

class SshRsaRecipient {
public:
    // Throws Failure(KeyTooSmall) below 2048 bits.
    explicit SshRsaRecipient(const RsaPublicKey& key);

    // The stanza that carries fileKey to this key.
    Stanza wrap(const FileKey& fileKey) const;

private:
    RsaPublicKey key_;
    std::string tag_;
    std::size_t modulusBytes_;
    std::shared_ptr<const PowerMod> power_;  // shared by copies
};

class SshRsaIdentity {
public:
    // The public key and its private key, prepared for the engine (the same
    // modulus). Throws Failure(KeyTooSmall) below 2048 bits.
    SshRsaIdentity(const RsaPublicKey& key, std::shared_ptr<const PreparedKey> privateKey);

    // The file key from the stanza addressed to this key; stanzas of other
    // types and other keys are skipped. Throws Failure: NoMatchingKey,
    // StanzaChanged (the tag is this key's but the body does not decrypt),
    // MalformedHeader (an ssh-rsa stanza without exactly one argument after
    // its type).
    FileKey unwrap(const std::vector<Stanza>& stanzas) const;

private:
    // Whether the body decrypts to a file key, into fileKey.
    bool unwrapBody(const std::vector<unsigned char>& body, FileKey& fileKey) const;

    RsaPublicKey key_;
    std::string tag_;
    std::size_t modulusBytes_;
    std::shared_ptr<const PreparedKey> privateKey_;
};

}  // namespace age
