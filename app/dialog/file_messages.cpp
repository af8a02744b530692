#include "app/dialog/file_messages.h"

#include "app/files/hex_dump.h"
#include "app/files/log_text.h"
#include "app/dialog/strings.h"

std::string blockResultLine(int result) {
    const char* words = str::engineResultWords(result);
    return words != nullptr ? std::string(words) + "\r\n" : std::string();
}

std::string keyLines(std::string_view label, const std::string& exponent, const std::string& modulus) {
    std::string lines(label);
    lines += exponent + "\r\n";
    lines += "共通法鍵 = " + modulus + "\r\n\r\n";
    return lines;
}

std::string plaintextReport(int recordLength, const unsigned char* bytes, std::size_t count) {
    std::string report = "平文長   = " + std::to_string(recordLength) + " byte\r\n\r\n\r\n";
    report += "平文     = \r\n";
    report += logTextOf(bytes, count);
    report += "\r\n\r\n";
    return report;
}

std::string ciphertextReport(const unsigned char* bytes, std::size_t count) {
    std::string report = "暗号文(HEX)= ";
    report += hexDump(bytes, count);
    report += "\r\n\r\n";
    return report;
}

std::string decryptedReport(const unsigned char* bytes, std::size_t count) {
    std::string report = "復号文   = \r\n";
    report += logTextOf(bytes, count);
    report += "\r\n";
    return report;
}
