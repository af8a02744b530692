#pragma once
// Whole age files: sealing to recipients and opening with an identity, as
// binary or armored files, streamed through bounded memory. The first bytes
// of a file tell whether it is an age file at all.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/files/age/armor.h"
#include "app/files/age/byte_io.h"
#include "app/files/age/header.h"
#include "app/files/age/ssh_rsa.h"
#include "app/files/age/stream.h"

namespace age {

// Bytes to look at for startsLikeAgeFile: the version line's prefix, or the
// armor's begin line after some white space.
constexpr std::size_t FormatProbeBytes = 1024;

// Whether a file that begins with these bytes is an age file, binary or
// armored (given at least FormatProbeBytes of it, or all of a shorter file).
bool startsLikeAgeFile(std::span<const unsigned char> firstBytes);
// Whether these first bytes leave startsLikeAgeFile open, so that an input
// read as it comes (a pipe) needs more of them: fewer than FormatProbeBytes
// that begin the version line's prefix or the armor, short of all of it.
bool mayBecomeAgeFile(std::span<const unsigned char> firstBytes);

// Writes an age file: the header on construction, the payload as it comes.
class AgeWriter {
public:
    // Draws a file key, wraps it for every recipient (at least one) and writes
    // the header, inside armor when armored.
    AgeWriter(std::span<const SshRsaRecipient> recipients, ByteSink& out, bool armored);

    void write(std::span<const unsigned char> plain);
    // Writes the final chunk (and the armor's end); nothing may follow.
    void finish();

private:
    std::optional<ArmorWriter> armor_;
    std::optional<PayloadWriter> payload_;
};

// Reads an age file: the header on construction, then the payload a chunk at
// a time, each chunk given only once it authenticated.
class AgeReader {
public:
    // Reads the header (out of the armor when the file starts with it), finds
    // the file key with the identity and checks the header's MAC. Throws
    // Failure: what readHeader, ArmorReader and SshRsaIdentity::unwrap throw,
    // and HeaderChanged.
    AgeReader(const SshRsaIdentity& identity, BufferedSource& in);

    // As PayloadReader: the next chunk's plaintext, called while !finished().
    std::span<const unsigned char> next() { return payload_->next(); }
    bool finished() const { return payload_->finished(); }

private:
    std::optional<ArmorReader> armor_;
    std::optional<BufferedSource> armoredBytes_;
    std::optional<PayloadReader> payload_;
};

}  // namespace age
