#include "app/files/hex_dump.h"

namespace {
constexpr std::size_t BytesPerLine = 30;
constexpr char HexDigits[] = "0123456789ABCDEF";
}  // namespace

// The dump is sized once and filled in place: it runs to megabytes for large
// files, where appending character by character costs more than the engine.
std::string hexDump(const unsigned char* bytes, std::size_t count) {
    const std::size_t lines = (count + BytesPerLine - 1) / BytesPerLine;
    std::string dump(count * 2 + lines * 2, '\0');
    char* out = dump.data();
    for (std::size_t j = 0; j < count; ++j) {
        if (j % BytesPerLine == 0) {
            *out++ = '\r';
            *out++ = '\n';
        }
        *out++ = HexDigits[bytes[j] >> 4];
        *out++ = HexDigits[bytes[j] & 0x0F];
    }
    return dump;
}
