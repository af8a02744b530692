#pragma once
// The textual header of an age v1 file: the version line, one or more
// recipient stanzas, and the MAC line "--- " with the HMAC-SHA-256 of
// everything before its space, under HKDF-SHA-256(file key, no salt, "header").

#include <string>
#include <vector>

#include "app/files/age/byte_io.h"
#include "app/files/age/secret.h"
#include "app/files/age/stanza.h"
#include "app/files/age/symmetric.h"

namespace age {

// The first bytes of every age file, whatever its version.
inline constexpr char VersionPrefix[] = "age-encryption.org/";
inline constexpr char VersionLine[] = "age-encryption.org/v1";

// Headers longer than this are refused (a few thousand recipients).
constexpr std::size_t MaxHeaderBytes = 1 << 20;

struct Header {
    std::vector<Stanza> stanzas;
    std::string macInput;  // the header's bytes up to and including "---"
    Sha256Digest mac;
};

// Reads the header and leaves in at the payload's first byte. Throws
// Failure: NotAgeFile, UnsupportedVersion, Truncated (the input ends inside
// it), MalformedHeader.
Header readHeader(BufferedSource& in);

// The whole header for the stanzas, its MAC made with fileKey.
std::string headerText(const std::vector<Stanza>& stanzas, const FileKey& fileKey);

// Whether the header's MAC is the one fileKey gives (compared in constant time).
bool macMatches(const Header& header, const FileKey& fileKey);

}  // namespace age
