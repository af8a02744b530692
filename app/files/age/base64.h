#pragma once
// Standard base64 (RFC 4648, section 4), strict both ways: decoders take only
// canonical encodings (unused bits zero, RFC 4648 section 3.5) and no
// whitespace. The format's own base64 is unpadded; armor and OpenSSH lines
// use the padded form.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace age {

// Whether c is one of the 64 characters of the alphabet (not '=').
bool isBase64Char(char c);

std::string encodeBase64Unpadded(std::span<const unsigned char> bytes);
std::string encodeBase64Padded(std::span<const unsigned char> bytes);

// Nothing for a text that is not the canonical encoding of some bytes: a
// character outside the alphabet, a length of 4k+1, unused bits not zero, or
// (unpadded) any '='.
std::optional<std::vector<unsigned char>> decodeBase64Unpadded(std::string_view text);
// The same with the padding required: a length of 4k, '=' only as the last
// one or two characters, exactly as many as the last group needs.
std::optional<std::vector<unsigned char>> decodeBase64Padded(std::string_view text);

}  // namespace age
