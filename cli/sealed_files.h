#pragma once
// The sealed (age) format on the command line: recipients from ssh-rsa lines,
// recipient files and key texts, and the identity of a private key. Sealing
// and opening a file is app/files/age/sealing.h.

#include <optional>
#include <string>
#include <vector>

#include "app/files/age/age_file.h"
#include "app/files/age/sealing.h"

// A public key as a recipient, or why it cannot be one.
struct RecipientLoad {
    std::optional<age::SshRsaRecipient> recipient;
    std::string reason;
};

// The recipient of an "ssh-rsa AAAA... [comment]" line.
RecipientLoad recipientOfSshLine(const std::string& line);

// The recipient of a key's hexadecimal texts (modulus, public exponent).
RecipientLoad recipientOfKeyTexts(const std::string& modulusHex, const std::string& exponentHex);

// The recipients of a recipients file: one ssh-rsa line each; empty lines and
// lines starting with '#' are skipped. Why a line cannot be one ("line N:
// ..."), or nothing.
std::optional<std::string> readRecipientLines(const std::string& text, std::vector<age::SshRsaRecipient>& out);

struct IdentityLoad {
    std::optional<age::SshRsaIdentity> identity;
    std::string reason;
};

// The identity of a private key's texts. A decryption key file holds no
// public exponent (publicExponentHex empty): it is then found among the
// exponents key generators pick (65537 and the next odd numbers), by a round
// trip through both exponents.
IdentityLoad identityOfKeyTexts(const std::string& modulusHex, const std::string& privateExponentHex,
                                const std::string& publicExponentHex);
