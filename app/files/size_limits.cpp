#include "app/files/size_limits.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t IntMax = std::numeric_limits<int>::max();
constexpr std::int64_t RecordPrefix = 4;

// B, the ciphertext block size: keyBits rounded up to whole bytes.
std::int64_t blockBytes(int keyBits) { return (static_cast<std::int64_t>(keyBits) + 7) / 8; }

}  // namespace

std::int64_t largestCiphertext(int keyBits) {
    if (keyBits < 32) return IntMax;
    // The decryption buffer holds T + T/B + max(B, 8) bytes for T input bytes.
    const std::int64_t b = blockBytes(keyBits);
    const std::int64_t slack = std::max<std::int64_t>(b, 8);
    std::int64_t t = (IntMax - slack) / (b + 1) * b;  // a multiple of B that fits
    while (t + 1 + (t + 1) / b + slack <= IntMax) ++t;
    return t;
}

std::int64_t largestPlainFile(int keyBits) {
    if (keyBits < 32) return IntMax - RecordPrefix;
    // A record of k blocks of n = B - 1 bytes encrypts to k * B bytes, which must
    // decrypt again; its own encryption buffer, len + len/n + max(n, 8), is then
    // smaller than that ciphertext's decryption buffer.
    const std::int64_t b = blockBytes(keyBits);
    const std::int64_t blocks = largestCiphertext(keyBits) / b;
    return std::min(blocks * (b - 1), IntMax) - RecordPrefix;
}
