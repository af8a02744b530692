#pragma once
// The SSH wire encoding (RFC 4251, section 5): uint32 big-endian, string as
// a uint32 length and its bytes, mpint as a string of the number's
// two's-complement big-endian bytes, as short as they go.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace age {

void appendSshString(std::string& out, std::string_view bytes);
// A non-negative mpint from its big-endian magnitude (leading zero bytes
// dropped; a zero byte put in front when the top bit is set).
void appendSshMpint(std::string& out, std::span<const unsigned char> magnitude);

// Reads the wire encoding front to back; every read is nothing when the
// bytes run out or do not fit.
class SshWireReader {
public:
    explicit SshWireReader(std::string_view bytes) : rest_(bytes) {}

    std::optional<std::uint32_t> readUint32();
    std::optional<std::string_view> readString();
    // A non-negative mpint's magnitude, big-endian, without leading zeros;
    // nothing for a negative one.
    std::optional<std::vector<unsigned char>> readPositiveMpint();

    bool atEnd() const { return rest_.empty(); }
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

}  // namespace age
