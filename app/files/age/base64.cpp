/*
 * Standard base64 for the age header and armor, in padded and unpadded forms. Encoding works in
 * groups of 3 bytes and adds '=' only when asked. Decoding refuses characters outside the
 * alphabet, lengths that no encoding produces, and leftover bits that are not zero. The padded
 * decoder only checks and strips the padding, then passes the rest to the unpadded one.
 */
#include "app/files/age/base64.h"

namespace age {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, or -1.
int sextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string encodeBase64(std::span<const unsigned char> bytes, bool padded) {
    std::string text;
    // Reserves the padded length: 4 characters for each started group of 3 bytes.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) text += Alphabet[(group >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return text;
    // Tail example: the single byte 0x4D gives group 0x4D0000, whose top two sextets are 19 and
    // 16, which is "TQ", or "TQ==" with padding.
    const unsigned group = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    text += Alphabet[(group >> 18) & 63];
    text += Alphabet[(group >> 12) & 63];
    if (rest == 2) text += Alphabet[(group >> 6) & 63];
    if (padded) text.append(3 - rest, '=');
    return text;
}

}  // namespace

bool isBase64Char(char c) { return sextetOf(c) >= 0; }

std::string encodeBase64Unpadded(std::span<const unsigned char> bytes) { return encodeBase64(bytes, false); }
std::string encodeBase64Padded(std::span<const unsigned char> bytes) { return encodeBase64(bytes, true); }

std::optional<std::vector<unsigned char>> decodeBase64Unpadded(std::string_view text) {
    // A lone trailing character carries only 6 bits, too few for a byte, so no encoding has such a
    // length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 3 / 4);
    unsigned group = 0;
    int bits = 0;
    for (char c : text) {
        const int sextet = sextetOf(c);
        if (sextet < 0) return std::nullopt;
        group = group << 6 | static_cast<unsigned>(sextet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // For "TQ": 12 bits give 1232, the byte emitted is 1232 >> 4 = 0x4D, and 0 is left
            // over; "TR" leaves 1 and is refused below.
            bytes.push_back(static_cast<unsigned char>(group >> bits));
            // Only the bits not yet emitted are kept, so group stays below 2^14.
            group &= (1u << bits) - 1;
        }
    }
    // Canonical: the bits left over after the last whole byte are zero.
    if (group != 0) return std::nullopt;
    return bytes;
}

std::optional<std::vector<unsigned char>> decodeBase64Padded(std::string_view text) {
    // Up to two trailing '=' are dropped and the rest is decoded unpadded; an empty text gives no
    // bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    // A third '=' (or one anywhere else) is outside the alphabet and refused below.
    return decodeBase64Unpadded(text.substr(0, text.size() - padding));
}

}  // namespace age
