#pragma once
// The sealed (age) format on the command line: recipients from ssh-rsa lines,
// recipient files and key texts; the identity of a private key; and sealing
// and opening one input into one output, a chunk at a time.

#include <optional>
#include <string>
#include <vector>

#include "app/files/age/age_file.h"
#include "app/files/age/byte_io.h"
#include "app/files/age/failure.h"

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

// How sealing or opening ended: Done, or where it failed and why.
struct SealedOutcome {
    enum Side { Done, Input, Output, Format } side = Done;
    std::string reason;  // Format: the format's own failure in words
    age::Reason formatReason = age::Reason::NotAgeFile;
};

// Seals everything `read` gives into `write` (ASCII armor on request).
SealedOutcome sealStream(const std::vector<age::SshRsaRecipient>& recipients, bool armored,
                         const age::FunctionSource::Read& read, const age::FunctionSink::Write& write);

// Opens the sealed file that `in` holds (binary or armored) into `write`,
// which receives each chunk only after the chunk authenticated.
SealedOutcome openStream(const age::SshRsaIdentity& identity, age::BufferedSource& in,
                         const age::FunctionSink::Write& write);
