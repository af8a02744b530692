/*
 * Writes and reads the SSH wire fields used in key blobs. The reader only views the caller's
 * bytes, so strings it returns stay valid only while that buffer lives. Each read takes its bytes
 * off the front.
 */
#include "app/files/age/ssh_wire.h"

namespace age {

namespace {

void appendUint32(std::string& out, std::uint32_t value) {
    // Most significant byte first: 0x01020304 becomes 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

void appendSshString(std::string& out, std::string_view bytes) {
    appendUint32(out, static_cast<std::uint32_t>(bytes.size()));
    out += bytes;
}

void appendSshMpint(std::string& out, std::span<const unsigned char> magnitude) {
    while (!magnitude.empty() && magnitude.front() == 0) magnitude = magnitude.subspan(1);
    std::string bytes;
    // For example 80 01 becomes 00 80 01, so it does not read as negative.
    if (!magnitude.empty() && (magnitude.front() & 0x80) != 0) bytes += '\0';
    bytes.append(magnitude.begin(), magnitude.end());
    appendSshString(out, bytes);
}

std::optional<std::uint32_t> SshWireReader::readUint32() {
    if (rest_.size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(rest_[i]);
    rest_.remove_prefix(4);
    return value;
}

std::optional<std::string_view> SshWireReader::readString() {
    const std::optional<std::uint32_t> length = readUint32();
    if (!length || *length > rest_.size()) return std::nullopt;
    const std::string_view bytes = rest_.substr(0, *length);
    rest_.remove_prefix(*length);
    return bytes;
}

std::optional<std::vector<unsigned char>> SshWireReader::readPositiveMpint() {
    std::optional<std::string_view> bytes = readString();
    // A set top bit marks a negative number. An empty string is zero and passes.
    if (!bytes || (!bytes->empty() && (static_cast<unsigned char>(bytes->front()) & 0x80) != 0)) return std::nullopt;
    while (!bytes->empty() && bytes->front() == '\0') bytes->remove_prefix(1);
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

}  // namespace age
