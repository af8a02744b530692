/*
 * Builds the log lines and message-box texts that the file handlers show. Key faults map onto a
 * fixed set of messages. Reports of file bytes stop at LargestShownText plaintext bytes, or at the
 * ciphertext of that many bytes, and add one line giving the number of bytes left out. The
 * plaintext and decrypted reports share boundedText, while the ciphertext report dumps hex under
 * its own bound.
 */
#include "app/dialog/file_messages.h"

#include <algorithm>

#include "app/files/hex_dump.h"
#include "app/files/log_text.h"
#include "app/dialog/strings.h"
#include "rsa/block_layout.h"

std::string blockResultLine(int result) {
    const char* words = str::engineResultWords(result);
    // A null from engineResultWords gives an empty string, so callers can append the result
    // without testing it first.
    return words != nullptr ? std::string(words) + "\r\n" : std::string();
}

std::string keyLines(std::string_view label, const std::string& exponent, const std::string& modulus) {
    // The exponent follows the label with no separator, so the label supplies its own spacing, as
    // PublicExpLabel does with its trailing "= ".
    std::string lines(label);
    lines += exponent + "\r\n";
    lines += "共通法鍵 = " + modulus + "\r\n\r\n";
    return lines;
}

std::string_view keyFaultMessage(KeyFault fault) {
    // Several faults share one text: both not-hexadecimal faults, both too-long faults, and the
    // three pair faults. The return after the switch covers a value outside the named cases.
    switch (fault) {
        case KeyFault::None: return {};
        case KeyFault::Unreadable: return str::KeyFileNotFound;
        case KeyFault::NotAKeySize: return str::BadKeyLength;
        case KeyFault::ExponentNotHexadecimal:
        case KeyFault::ModulusNotHexadecimal: return KeyNotHexadecimalMessage;
        case KeyFault::ModulusSize: return KeySizeMismatchMessage;
        case KeyFault::EvenModulus: return EvenModulusMessage;
        case KeyFault::ModulusTooLong:
        case KeyFault::ExponentTooLong: return KeyTooLongMessage;
        case KeyFault::ExponentZero: return ExponentZeroMessage;
        case KeyFault::ExponentOne: return ExponentOneMessage;
        case KeyFault::EvenPublicExponent: return EvenPublicExponentMessage;
        case KeyFault::SizesDiffer:
        case KeyFault::ModuliDiffer:
        case KeyFault::NotInverse: return NotAKeyPairMessage;
    }
    return {};
}

namespace {

// The ciphertext of a record carrying LargestShownText file bytes.
std::size_t largestShownCiphertext(int keyBits) {
    const auto block = static_cast<std::size_t>(cipherBlockBytes(keyBits));
    const std::size_t record = LargestShownText + 4;
    // Each cipher block carries one byte less than its own size, so this is ceil(record / (block -
    // 1)) blocks. With 128-byte blocks, the record of 1048580 bytes needs 8257 blocks, or 1056896
    // bytes. A block size of 1 or less falls back to the record length.
    return block > 1 ? (record + block - 2) / (block - 1) * block : record;
}

// The line that says how many bytes the log leaves out; empty when none.
std::string omissionLine(std::size_t count, std::size_t shown) {
    if (count <= shown) return {};
    // The leading "\r\n" puts the count on its own line after the shown bytes.
    return "\r\n以下 " + std::to_string(count - shown) + " バイトの表示を省略しました。";
}

// A file's bytes as log text, up to `limit` bytes: the text stops at the first
// zero byte anyway, so bytes are only left out when none came before the limit.
std::string boundedText(const unsigned char* bytes, std::size_t count, std::size_t limit) {
    const std::size_t shown = std::min(count, limit);
    // With a 2 MiB file and a zero byte at offset 10, the text already stops at byte 10, so no
    // omission line is added.
    const bool cut = count > limit && std::find(bytes, bytes + shown, 0) == bytes + shown;
    return logTextOf(bytes, shown) + (cut ? omissionLine(count, shown) : std::string());
}

}  // namespace

std::string plaintextReport(int recordLength, const unsigned char* bytes, std::size_t count) {
    // The length shown is the caller's recordLength, which can differ from count.
    std::string report = "平文長   = " + std::to_string(recordLength) + " byte\r\n\r\n\r\n";
    report += "平文     = \r\n";
    report += boundedText(bytes, count, LargestShownText);
    report += "\r\n\r\n";
    return report;
}

std::string ciphertextReport(const unsigned char* bytes, std::size_t count, int keyBits) {
    const std::size_t shown = std::min(count, largestShownCiphertext(keyBits));
    std::string report = "暗号文(HEX)= ";
    report += hexDump(bytes, shown);
    // A hex dump shows every byte, zeros included, so any bytes beyond the bound are always
    // counted.
    report += omissionLine(count, shown);
    report += "\r\n\r\n";
    return report;
}

std::string decryptedReport(const unsigned char* bytes, std::size_t count) {
    std::string report = "復号文   = \r\n";
    report += boundedText(bytes, count, LargestShownText);
    report += "\r\n";
    return report;
}
