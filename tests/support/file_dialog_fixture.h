#pragma once
// A dialog started in a fresh temporary folder (its working directory for the
// test, so bare names land there), driven through the in-memory host, and the
// expected texts and bytes of the file handlers.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/dialog/tessarin_dlg.h"
#include "testing/fake_host.h"
#include "testing/temp_dir.h"
#include "testing/test_keys.h"
#include "tests/support/rsa_oracle.h"

class FileDialogTest : public ::testing::Test {
protected:
    TempDir dir;
    WorkingDirectory inDir{dir.path()};
    FakeHost host;
    CTessarinDlg dlg{host};

    FileDialogTest() { dlg.OnInitDialog(); }

    // Keys as made in this run: the pair in the four boxes, its size checked.
    void useKey(const TestKey& key) { useKeyPair(host, dlg, key); }

    void writeFile(const std::string& name, const std::string& bytes) { dir.write(name, bytes); }
};

inline bool fileExists(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0;
}
inline std::string readFile(const std::string& name) { return TempDir::read(name); }

// Expected pieces of the log.
inline std::string encryptionKeyLines(const TestKey& key) {
    return "公開鍵   = " + key.publicExp + "\r\n共通法鍵 = " + key.modulus + "\r\n\r\n";
}
inline std::string decryptionKeyLines(const TestKey& key) {
    return "秘密鍵   = " + key.privateExp + "\r\n共通法鍵 = " + key.modulus + "\r\n\r\n";
}
inline std::string hexPairs(const std::string& bytes) {
    std::string hex;
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        hex += pair;
    }
    return hex;
}
// "\r\n" and up to 30 pairs per line.
inline std::string dumpLines(const std::string& bytes) {
    std::string dump;
    for (std::size_t at = 0; at < bytes.size(); at += 30) dump += "\r\n" + hexPairs(bytes.substr(at, 30));
    return dump;
}
inline const std::string EncryptionDone = "\r\n暗号化終了。\n\r\n";
inline const std::string DecryptionDone = "\r\n復号化終了。\n\r\n";

// The ciphertext of a file's record, and the file bytes that a decrypted
// record announces (its size field taken modulo 2^32, bounded by the output).
inline std::string expectedCiphertext(const std::string& plain, const TestKey& key) {
    const std::size_t b = static_cast<std::size_t>(key.bits) / 8;
    return oracleBlocks(recordOf(plain), b - 1, b, key.publicExp, key.modulus);
}
inline std::string decryptedRecord(const std::string& cipher, const TestKey& key, const std::string& exponent) {
    const std::size_t b = static_cast<std::size_t>(key.bits) / 8;
    return oracleBlocks(cipher, b, b - 1, exponent, key.modulus);
}
inline std::string announcedBytes(const std::string& record) {
    if (record.size() <= 4) return "";
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(record[i]);
    const std::uint32_t end = 4u + size;
    if (end <= 4u) return "";
    return record.substr(4, std::min<std::size_t>(end, record.size()) - 4);
}
