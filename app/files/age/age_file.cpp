/*
 * Recognises age files by their first bytes, and builds the writer and reader of a whole file out
 * of the header, armor and payload pieces. The writer draws a file key, wraps it once per
 * recipient and writes the header. It then sends every later write to a payload writer on the same
 * sink, which is inside the armor when there is one. The reader peeks at the start to choose
 * armor, reads the header and unwraps the key, and checks the header's MAC before any payload can
 * be read.
 */
#include "app/files/age/age_file.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "app/files/age/failure.h"

namespace age {

bool startsLikeAgeFile(std::span<const unsigned char> firstBytes) {
    const std::size_t prefixLength = std::strlen(VersionPrefix);
    const bool binary = firstBytes.size() >= prefixLength &&
                        std::equal(VersionPrefix, VersionPrefix + prefixLength, firstBytes.begin());
    return binary || startsWithArmor(firstBytes);
}

bool mayBecomeAgeFile(std::span<const unsigned char> firstBytes) {
    // Once this many bytes are in, startsLikeAgeFile can decide, so more bytes cannot help.
    if (firstBytes.size() >= FormatProbeBytes) return false;
    const std::size_t prefixLength = std::strlen(VersionPrefix);
    // An empty start matches trivially, so a pipe that has given nothing yet stays open.
    const bool binary = firstBytes.size() < prefixLength &&
                        std::equal(firstBytes.begin(), firstBytes.end(), VersionPrefix);
    return binary || mayBecomeArmor(firstBytes);
}

AgeWriter::AgeWriter(std::span<const SshRsaRecipient> recipients, ByteSink& out, bool armored) {
    if (recipients.empty()) throw std::invalid_argument("an age file needs a recipient");
    FileKey fileKey;
    fillRandom(fileKey.bytes());
    std::vector<Stanza> stanzas;
    for (const SshRsaRecipient& recipient : recipients) stanzas.push_back(recipient.wrap(fileKey));
    const std::string header = headerText(stanzas, fileKey);
    ByteSink* sink = &out;
    // The armor is set up before the header is written, so its begin line comes first and both
    // header and payload go inside it.
    if (armored) sink = &armor_.emplace(out);
    sink->write({reinterpret_cast<const unsigned char*>(header.data()), header.size()});
    payload_.emplace(fileKey, *sink);
}

void AgeWriter::write(std::span<const unsigned char> plain) { payload_->write(plain); }

void AgeWriter::finish() {
    payload_->finish();
    if (armor_) armor_->finish();
}

AgeReader::AgeReader(const SshRsaIdentity& identity, BufferedSource& in) {
    BufferedSource* binary = &in;
    if (startsWithArmor(in.peek(FormatProbeBytes))) {
        armor_.emplace(in);
        binary = &armoredBytes_.emplace(*armor_);
    }
    const Header header = readHeader(*binary);
    const FileKey fileKey = identity.unwrap(header.stanzas);
    if (!macMatches(header, fileKey)) throw Failure(Reason::HeaderChanged);
    payload_.emplace(fileKey, *binary);
}

}  // namespace age
