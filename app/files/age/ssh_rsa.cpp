/*
 * Wraps a file key for an RSA key as an ssh-rsa stanza and unwraps it again. A recipient
 * OAEP-encodes the file key to the modulus length and raises it to e. An identity finds stanzas
 * that carry its tag and undoes that step with its prepared private key. Both derive the tag and
 * the modulus length from the same public key.
 */
#include "app/files/age/ssh_rsa.h"

#include <openssl/crypto.h>

#include "app/files/age/base64.h"
#include "app/files/age/failure.h"
#include "app/files/age/oaep.h"
#include "app/files/age/rsa_bytes.h"
#include "app/files/age/symmetric.h"

namespace age {

namespace {

constexpr std::size_t TagBytes = 4;

const RsaPublicKey& largeEnough(const RsaPublicKey& key) {
    // key_ is the first member, so a small key throws before the tag or the PowerMod is built.
    if (key.modulus.bitLength() < MinimumRsaBits) throw Failure(Reason::KeyTooSmall);
    return key;
}

}  // namespace

std::string sshRsaTag(const RsaPublicKey& key) {
    const std::string blob = sshRsaBlob(key);
    const Sha256Digest digest = sha256({reinterpret_cast<const unsigned char*>(blob.data()), blob.size()});
    // Four bytes give six unpadded base64 characters.
    return encodeBase64Unpadded(std::span(digest).first(TagBytes));
}

SshRsaRecipient::SshRsaRecipient(const RsaPublicKey& key)
    : key_(largeEnough(key)), tag_(sshRsaTag(key)), modulusBytes_(byteLength(key.modulus)),
      power_(std::make_shared<const PowerMod>(key.modulus)) {}

Stanza SshRsaRecipient::wrap(const FileKey& fileKey) const {
    // The encoded block gives the file key back to anyone (its mask comes
    // from its own bytes): it and its number are wiped; c is public.
    std::vector<unsigned char> em = oaepEncode(fileKey.bytes(), SshRsaLabel, modulusBytes_);
    BigNum m = numberOfBigEndian(em);
    OPENSSL_cleanse(em.data(), em.size());
    const BigNum c = (*power_)(m, key_.exponent);
    wipeNumber(m);
    // The body is always modulusBytes_ long, which is the one length unwrapBody accepts.
    Stanza stanza{{SshRsaType, tag_}, std::vector<unsigned char>(modulusBytes_)};
    writeBigEndian(c, stanza.body);
    return stanza;
}

SshRsaIdentity::SshRsaIdentity(const RsaPublicKey& key, std::shared_ptr<const PreparedKey> privateKey)
    : key_(largeEnough(key)),
      tag_(sshRsaTag(key)),
      modulusBytes_(byteLength(key.modulus)),
      privateKey_(std::move(privateKey)) {}

FileKey SshRsaIdentity::unwrap(const std::vector<Stanza>& stanzas) const {
    bool addressed = false;
    for (const Stanza& stanza : stanzas) {
        // front() needs an argument; parseStanza never yields a stanza without one.
        if (stanza.arguments.front() != SshRsaType) continue;
        if (stanza.arguments.size() != 2)
            throw Failure(Reason::MalformedHeader, 0, "an ssh-rsa stanza without exactly one tag");
        // Four-byte tags may collide, so a tag match whose body fails to decrypt lets the loop go
        // on to later stanzas.
        if (stanza.arguments[1] != tag_) continue;
        addressed = true;
        FileKey fileKey;
        if (unwrapBody(stanza.body, fileKey)) return fileKey;
    }
    // StanzaChanged when some tag matched but no body opened.
    throw Failure(addressed ? Reason::StanzaChanged : Reason::NoMatchingKey);
}

bool SshRsaIdentity::unwrapBody(const std::vector<unsigned char>& body, FileKey& fileKey) const {
    // The body's length and whether it is below n are public: the checks may branch.
    if (body.size() != modulusBytes_) return false;
    const BigNum c = numberOfBigEndian(body);
    // A number at or above n cannot be an RSA ciphertext under this key.
    if (c >= key_.modulus) return false;
    BigNum m = privateKey_->power(c);
    WipedBytes em(modulusBytes_);
    writeBigEndian(m, em.bytes());
    wipeNumber(m);
    return oaepDecode(em.bytes(), SshRsaLabel, fileKey.bytes());
}

}  // namespace age
