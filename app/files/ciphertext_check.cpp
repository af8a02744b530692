/*
 * Checks a ciphertext against the key's modulus, which is held as little-endian bytes, and checks
 * a decrypted record's size field and padding. The constructor parses the hexadecimal modulus
 * once. blockFits compares one block with it, and fits applies that to every block. isSoundRecord
 * builds on announcedSizeFits and then checks that the padding is all zero.
 */
#include "app/files/ciphertext_check.h"

#include <algorithm>

#include "app/files/file_record.h"
#include "bignum/bignum.h"
#include "rsa/block_layout.h"

CiphertextCheck::CiphertextCheck(int keyBits, std::string_view modulusText)
    : m_modulus(static_cast<std::size_t>(cipherBlockBytes(keyBits)), 0) {
    // Hexadecimal digits from the least significant end, two to a byte.
    std::size_t digit = 0;
    for (auto c = modulusText.rbegin(); c != modulusText.rend(); ++c, ++digit) {
        if (digit / 2 >= m_modulus.size()) break;  // only leading zeros remain for a fitting modulus
        // Each digit fills half a byte. For "A3", '3' goes into the low four bits of byte 0 and
        // 'A' into its high four bits, giving 0xA3.
        m_modulus[digit / 2] |= static_cast<unsigned char>(hexDigitValue(*c) << (4 * (digit % 2)));
    }
}

bool CiphertextCheck::blockFits(const unsigned char* block) const {
    // Bytes are compared from the most significant end down, so the first byte that differs
    // decides.
    for (std::size_t i = m_modulus.size(); i-- > 0;)
        if (block[i] != m_modulus[i]) return block[i] < m_modulus[i];
    return false;  // equal to the modulus
}

bool CiphertextCheck::fits(std::span<const unsigned char> ciphertext) const {
    const std::size_t b = blockBytes();
    if (ciphertext.empty() || ciphertext.size() % b != 0) return false;
    for (std::size_t at = 0; at < ciphertext.size(); at += b)
        if (!blockFits(ciphertext.data() + at)) return false;
    return true;
}

bool announcedSizeFits(std::uint32_t size, std::size_t length, int keyBits) {
    const auto plainBlock = static_cast<std::size_t>(plainBlockBytes(keyBits));
    const std::uint64_t recordLength = std::uint64_t{size} + RecordSizeField;
    // For example, with 127-byte plain blocks and a 254-byte record, a size of 200 gives 204 and
    // is accepted. A size of 100 gives 104, which needs only one block, and is refused.
    return recordLength <= length && recordLength + plainBlock > length;
}

bool isSoundRecord(std::span<const unsigned char> record, int keyBits) {
    if (record.size() < static_cast<std::size_t>(RecordSizeField)) return false;
    const std::uint32_t size = recordSizeOf(record.data());
    if (!announcedSizeFits(size, record.size(), keyBits)) return false;
    // announcedSizeFits has already made 4 + size at most record.size(), so the padding starts
    // inside the record.
    const auto padding = record.subspan(RecordSizeField + static_cast<std::size_t>(size));
    return std::all_of(padding.begin(), padding.end(), [](unsigned char b) { return b == 0; });
}
