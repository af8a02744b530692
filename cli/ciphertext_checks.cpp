#include "cli/ciphertext_checks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/files/file_record.h"
#include "bignum/bignum.h"

namespace {

std::size_t blockBytes(int keyBits) { return static_cast<std::size_t>(keyBits + 7) / 8; }

// The block's number, read little-endian as the engine reads it.
BigNum blockNumber(const unsigned char* block, std::size_t bytes) {
    std::vector<std::uint16_t> words((bytes + 1) / 2, 0);
    for (std::size_t i = 0; i < bytes; ++i) words[i / 2] |= static_cast<std::uint16_t>(block[i] << (8 * (i % 2)));
    return BigNum(words.data(), static_cast<int>(words.size()));
}

constexpr char WrongKey[] = "wrong key or not a ciphertext: ";

}  // namespace

std::optional<std::string> ciphertextProblem(const LoadedKey& key, const unsigned char* bytes, std::size_t length) {
    const std::size_t b = blockBytes(key.bits);
    const std::string size = std::to_string(key.bits) + "-bit key";
    if (length == 0) return "empty, not a ciphertext";
    if (length % b != 0)
        return "not a ciphertext of a " + size + ": " + std::to_string(length) + " bytes are not whole " +
               std::to_string(b) + "-byte blocks";
    const BigNum modulus(key.modulus.c_str());
    for (std::size_t offset = 0; offset < length; offset += b)
        if (blockNumber(bytes + offset, b) >= modulus)
            return std::string(WrongKey) + "block " + std::to_string(offset / b + 1) + " is not below the modulus";
    return std::nullopt;
}

std::optional<std::string> decryptedRecordProblem(const LoadedKey& key, const unsigned char* record,
                                                  std::size_t length) {
    const std::size_t plainBlock = blockBytes(key.bits) - 1;
    if (length < RecordSizeField) return std::string(WrongKey) + "no size field";
    std::uint64_t size = 0;
    for (int i = RecordSizeField - 1; i >= 0; --i) size = (size << 8) | record[i];
    const std::uint64_t end = RecordSizeField + size;
    if (end > length) return std::string(WrongKey) + "the size it announces is larger than its blocks";
    if (length - end >= plainBlock) return std::string(WrongKey) + "it has more blocks than its size needs";
    if (std::any_of(record + end, record + length, [](unsigned char c) { return c != 0; }))
        return std::string(WrongKey) + "the padding after the file's bytes is not zero";
    return std::nullopt;
}
