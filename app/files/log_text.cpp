#include "app/files/log_text.h"

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the well-formed sequence that starts at bytes[0] (1 to 4), or,
// when it is ill-formed, 0 with `bad` set to the bytes of its maximal subpart
// (at least 1): the lead byte and the continuation bytes that could still have
// belonged to a well-formed sequence.
std::size_t sequenceLength(const unsigned char* bytes, std::size_t count, std::size_t& bad) {
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return 1;
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) need = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    std::size_t i = 1;
    for (; i < need && i < count; ++i) {
        const unsigned char b = bytes[i];
        const bool fits = i == 1 ? (b >= low && b <= high) : isContinuation(b);
        if (!fits) break;
    }
    if (i == need) return need;
    bad = i;
    return 0;
}

}  // namespace

std::string logTextOf(const unsigned char* bytes, std::size_t count) {
    std::string text;
    text.reserve(count);
    std::size_t at = 0;
    while (at < count && bytes[at] != 0) {
        std::size_t bad = 0;
        const std::size_t length = sequenceLength(bytes + at, count - at, bad);
        if (length > 0) {
            text.append(reinterpret_cast<const char*>(bytes + at), length);
            at += length;
        } else {
            text += Replacement;
            at += bad;
        }
    }
    return text;
}
