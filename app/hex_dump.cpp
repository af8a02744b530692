/*
 * Turns bytes into uppercase hex text, two digits per byte, with a CR LF before each run of 30
 * bytes, including the first.
 */
#include "app/hex_dump.h"

namespace {
constexpr std::size_t BytesPerLine = 30;
constexpr char HexDigits[] = "0123456789ABCDEF";
}  // namespace

std::string hexDump(const unsigned char* bytes, std::size_t count) {
    std::string dump;
    dump.reserve(count * 2 + (count + BytesPerLine - 1) / BytesPerLine * 2);
    for (std::size_t j = 0; j < count; ++j) {
        if (j % BytesPerLine == 0) dump += "\r\n";
        dump += HexDigits[bytes[j] >> 4];
        dump += HexDigits[bytes[j] & 0x0F];
    }
    return dump;
}
