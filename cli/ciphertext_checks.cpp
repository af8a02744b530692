/*
 * Gives the refusal text for bytes this key could not have produced: ciphertextProblem checks the
 * raw input before decryption and decryptedRecordProblem checks the decrypted record after it.
 * Each returns the first problem found, or nothing.
 */
#include "cli/ciphertext_checks.h"

#include <cstdint>
#include <span>

#include "app/files/ciphertext_check.h"
#include "app/files/file_record.h"

namespace {

constexpr char WrongKey[] = "wrong key or not a ciphertext: ";

}  // namespace

std::optional<std::string> ciphertextProblem(const LoadedKey& key, const unsigned char* bytes, std::size_t length) {
    const CiphertextCheck check(key.bits(), key.modulus());
    const std::size_t b = check.blockBytes();
    // The empty check comes before the modulo test, because a length of 0 is a whole number of
    // blocks and would otherwise pass.
    if (length == 0) return "empty, not a ciphertext";
    if (length % b != 0)
        return "not a ciphertext of a " + std::to_string(key.bits()) + "-bit key: " + std::to_string(length) +
               " bytes are not whole " + std::to_string(b) + "-byte blocks";
    for (std::size_t offset = 0; offset < length; offset += b)
        if (!check.blockFits(bytes + offset))
            return std::string(WrongKey) + "block " + std::to_string(offset / b + 1) + " is not below the modulus";
    return std::nullopt;
}

std::optional<std::string> decryptedRecordProblem(const LoadedKey& key, const unsigned char* record,
                                                  std::size_t length) {
    if (length < RecordSizeField) return std::string(WrongKey) + "no size field";
    const std::uint32_t size = recordSizeOf(record);
    if (!announcedSizeFits(size, length, key.bits()))
        return std::string(WrongKey) + "the size it announces does not match its blocks";
    if (!isSoundRecord({record, length}, key.bits()))
        return std::string(WrongKey) + "the padding after the file's bytes is not zero";
    return std::nullopt;
}
