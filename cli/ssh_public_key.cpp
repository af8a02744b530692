/*
 * Turns the first non-blank line of a text into an imported RSA public key: age's strict ssh-rsa
 * parser reads the line, and its modulus and exponent become key texts of their minimal big-endian
 * bytes, with the bit length taken from the modulus text.
 */
#include "cli/ssh_public_key.h"

#include "app/files/age/rsa_bytes.h"
#include "app/files/age/ssh_key.h"
#include "app/files/key_check.h"

namespace {

std::string keyTextOfNumber(const BigNum& number) {
    const std::vector<unsigned char> bytes = age::minimalBigEndian(number);
    return keyTextOfBytes(bytes.data(), bytes.size());
}

}  // namespace

bool isSshPublicKeyLine(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && text.compare(start, 4, "ssh-") == 0;
}

ImportResult readSshRsaPublicKey(const std::string& text) {
    // The first key line, read by the age format's strict reader of ssh-rsa lines.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    // With no newline after start, find gives npos and substr keeps the rest of the text as the
    // line.
    const std::string line = text.substr(start, text.find('\n', start) - start);
    const age::SshKeyLine parsed = age::parseSshRsaLine(line);
    ImportResult result;
    // A parse failure passes the parser's reason through and leaves result.key empty.
    if (!parsed.key) {
        result.reason = parsed.reason;
        return result;
    }
    ImportedKey key;
    key.modulus = keyTextOfNumber(parsed.key->modulus);
    key.publicExp = keyTextOfNumber(parsed.key->exponent);
    key.bits = hexBitLength(key.modulus);
    result.key = std::move(key);
    return result;
}
