#include "app/files/size_limits.h"

#include <algorithm>
#include <limits>

#include "app/files/record_size.h"
#include "rsa/block_layout.h"

namespace {

constexpr std::int64_t IntMax = std::numeric_limits<int>::max();

}  // namespace

std::int64_t largestCiphertext(int keyBits) {
    if (keyBits < 32) return IntMax;
    // The decryption buffer holds T + T/B + max(B, 8) bytes for T input bytes.
    const int b = cipherBlockBytes(keyBits);
    std::int64_t t = (IntMax - std::max(b, 8)) / (b + 1) * b;  // a multiple of B that fits
    while (outputBufferBytes(t + 1, b) <= IntMax) ++t;
    return t;
}

std::int64_t largestPlainFile(int keyBits) {
    if (keyBits < 32) return IntMax - RecordSizeField;
    // A record of k blocks of n = B - 1 bytes encrypts to k * B bytes, which must
    // decrypt again; its own encryption buffer, len + len/n + max(n, 8), is then
    // smaller than that ciphertext's decryption buffer.
    const std::int64_t b = cipherBlockBytes(keyBits);
    const std::int64_t blocks = largestCiphertext(keyBits) / b;
    return std::min(blocks * (b - 1), IntMax) - RecordSizeField;
}
