// What the file handlers refuse or report instead of losing data or
// reporting a failure as success: an output that is the input, a failed write,
// a file too large for the engine's 32-bit lengths.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/files/size_limits.h"
#include "tests/support/file_dialog_fixture.h"

namespace {

namespace fs = std::filesystem;

using FileMends = FileDialogTest;

// Makes a file of the given size by extending an empty file with ftruncate, so the size checks see
// a file near the 32-bit limit without that many bytes being written. The gtest ASSERTs here
// return from this void helper only, so the caller goes on after a failure.
void makeSparse(const std::string& name, std::int64_t size) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// Each case gives one output box a text that reaches the input file: the same text, a path through
// "sub/..", a hard link, a symbolic link, or one of the round trip's own names. The handler must
// end the log with the refusal naming that text, leave the input's bytes as they were, and show no
// message box.
TEST_F(FileMends, AnOutputNamingTheInputIsRefusedAndTheInputKept) {
    const TestKey& key = testKey512();
    useKey(key);
    // The folder lets "sub/../plane.txt" resolve; without it that case would test a missing path
    // instead of another spelling of the plain file.
    fs::create_directory("sub");
    struct Case {
        const char* name;
        void (CTessarinDlg::*handler)();
        int box;              // the output's box
        const char* output;   // its text
        const char* input;    // the file that must stay as it was
    };
    const Case cases[] = {
        {"ciphertext box equal to the plain box", &CTessarinDlg::OnEncryptFile, IdCipherFile, "plane.txt", "plane.txt"},
        {"another spelling of the plain file", &CTessarinDlg::OnEncryptFileQuiet, IdCipherFile, "sub/../plane.txt",
         "plane.txt"},
        {"a hard link to the plain file", &CTessarinDlg::OnEncryptFile, IdCipherFile, "hard.txt", "plane.txt"},
        {"a symbolic link to the plain file", &CTessarinDlg::OnEncryptFile, IdCipherFile, "soft.txt", "plane.txt"},
        {"decrypted file equal to the ciphertext", &CTessarinDlg::OnDecryptFile, IdDecryptedFile, "encrypt.enc",
         "encrypt.enc"},
        {"round trip: ciphertext equal to the plain file", &CTessarinDlg::OnRoundTripTest, IdCipherFile,
         "./plane.txt", "plane.txt"},
        {"round trip: decrypted file equal to the plain file", &CTessarinDlg::OnRoundTripTest, IdDecryptedFile,
         "plane.txt", "plane.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten on every pass, so a case that did truncate an input cannot hand damaged bytes
        // to the next case.
        writeFile("plane.txt", "keep me");
        writeFile("encrypt.enc", expectedCiphertext("cipher", key));
        const std::string before = readFile(c.input);
        // create_hard_link and create_symlink throw if the name already exists, so the links from
        // the previous pass are removed first.
        fs::remove("hard.txt");
        fs::remove("soft.txt");
        fs::create_hard_link("plane.txt", "hard.txt");
        fs::create_symlink("plane.txt", "soft.txt");
        // All three boxes return to their defaults before the case overrides one, so only the
        // output under test matches an input.
        host.texts[IdPlainFile] = "plane.txt";
        host.texts[IdCipherFile] = "encrypt.enc";
        host.texts[IdDecryptedFile] = "decrypt.txt";
        dlg.m_cipherFile = "encrypt.enc";
        host.texts[c.box] = c.output;
        host.log.clear();

        (dlg.*c.handler)();
        // The refusal quotes the output exactly as typed, e.g. "sub/../plane.txt", not the path it
        // resolves to.
        const std::string refusal = std::string("ファイル ") + c.output + " は入力ファイルと同じです。\r\n";
        // Guards the substr below: with a shorter log, size() minus refusal.size() would wrap
        // around and substr would throw.
        ASSERT_GE(host.log.size(), refusal.size());
        EXPECT_EQ(host.log.substr(host.log.size() - refusal.size()), refusal);
        EXPECT_EQ(readFile(c.input), before);
        EXPECT_TRUE(host.messages.empty());
    }
}

// The ciphertext and decrypted names differ only as text. The log must show the plain file opened
// and then the refusal, with new.enc never created.
TEST_F(FileMends, RoundTripRefusesEqualCiphertextAndDecryptedNamesBeforeCreatingEither) {
    useKey(testKey512());
    writeFile("plane.txt", "plain");
    host.texts[IdCipherFile] = "new.enc";
    host.texts[IdDecryptedFile] = "./new.enc";

    dlg.OnRoundTripTest();
    EXPECT_NE(host.log.find("ファイル plane.txt は開けました。\r\nファイル ./new.enc は入力ファイルと同じです。\r\n"),
              std::string::npos);
    EXPECT_FALSE(fileExists("new.enc"));

    // A second run with new.enc already present must keep its bytes, so the refusal also comes
    // before an existing ciphertext is truncated.
    writeFile("new.enc", "existing");
    dlg.OnRoundTripTest();
    EXPECT_EQ(readFile("new.enc"), "existing");
}

// A failed write names its file and the handler ends there, without its
// closing line; the round trip keeps its own texts.
TEST_F(FileMends, AFailedWriteIsReportedAndEndsTheHandler) {
    const TestKey& key = testKey512();
    useKey(key);
    writeFile("plane.txt", "abc");
    writeFile("encrypt.enc", expectedCiphertext("abc", key));
    struct Case {
        const char* name;
        void (CTessarinDlg::*handler)();
        int box;
        std::string message;
        std::string logEnd;
    };
    // /dev/full opens for writing but fails every write, so each output pointed at it becomes a
    // failed write. The expected log tail shows how far each handler got: the ciphertext dump and
    // blank lines for encryption, the key lines for decryption, and the decrypted text for the
    // round trip's second output.
    const Case cases[] = {
        {"encryption", &CTessarinDlg::OnEncryptFile, IdCipherFile, "ファイル /dev/full は書き込めませんでした。\n",
         dumpLines(expectedCiphertext("abc", key)) + "\r\n\r\n"},
        {"decryption", &CTessarinDlg::OnDecryptFileQuiet, IdDecryptedFile,
         "ファイル /dev/full は書き込めませんでした。\n", decryptionKeyLines(key)},
        // The test ends there: the ciphertext is not on the disk to read back.
        {"round trip, ciphertext", &CTessarinDlg::OnRoundTripTest, IdCipherFile,
         "エラー：暗文ファイルは閉じられませんでした。\n", dumpLines(expectedCiphertext("abc", key)) + "\r\n\r\n"},
        {"round trip, decrypted file", &CTessarinDlg::OnRoundTripTest, IdDecryptedFile,
         "復号化ファイルは閉じられませんでした。\n", "復号文   = \r\nabc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on every pass, since the previous case left /dev/full in one of the boxes.
        host.texts[IdCipherFile] = "encrypt.enc";
        host.texts[IdDecryptedFile] = "decrypt.txt";
        dlg.m_cipherFile = "encrypt.enc";
        host.texts[c.box] = "/dev/full";
        host.log.clear();
        host.messages.clear();

        (dlg.*c.handler)();
        // Exactly one message box per failure; a second box, or none, fails here.
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        ASSERT_GE(host.log.size(), c.logEnd.size());
        EXPECT_EQ(host.log.substr(host.log.size() - c.logEnd.size()), c.logEnd);
    }
}

TEST_F(FileMends, FilesTooLargeForTheEngineAreRefusedBeforeReading) {
    const TestKey& key = testKey512();
    useKey(key);
    // One byte past the largest plain file the 512-bit engine takes. The handler must refuse on
    // the size alone, after its key lines, and create no ciphertext.
    makeSparse("big.bin", largestPlainFile(512) + 1);
    host.texts[IdPlainFile] = "big.bin";

    dlg.OnEncryptFile();
    EXPECT_EQ(host.log, encryptionKeyLines(key) + "ファイル big.bin は大きすぎます。\r\n");
    EXPECT_FALSE(fileExists("encrypt.enc"));

    host.log.clear();
    dlg.OnRoundTripTest();
    EXPECT_NE(host.log.find("ファイル big.bin は開けました。\r\nファイル big.bin は大きすぎます。\r\n"),
              std::string::npos);
    EXPECT_FALSE(fileExists("encrypt.enc"));

    host.log.clear();
    // Likewise one byte past the largest ciphertext, for decryption, which must create no
    // decrypted file.
    makeSparse("encrypt.enc", largestCiphertext(512) + 1);
    dlg.OnDecryptFileQuiet();
    EXPECT_EQ(host.log, decryptionKeyLines(key) + "ファイル encrypt.enc は大きすぎます。\r\n");
    EXPECT_FALSE(fileExists("decrypt.txt"));
}

TEST(FileSizeLimits, TheLargestFilesFitEveryEngineLengthAndOneMoreByteDoesNot) {
    constexpr std::int64_t IntMax = 2147483647;
    for (int bits : {32, 33, 512, 1024, 1536, 2048}) {
        SCOPED_TRACE(bits);
        // b is the block length in bytes, rounded up, so 33 bits gives b = 5. n = b - 1 is the
        // number of plain bytes each block carries; for 512 bits, b = 64 and n = 63.
        const std::int64_t b = (bits + 7) / 8, n = b - 1;
        // The decryption buffer is the ciphertext, plus t / b bytes, plus at least 8 more. The
        // largest ciphertext is where this still fits a signed 32-bit int, and one more byte makes
        // it overflow.
        auto decryptBuffer = [&](std::int64_t t) { return t + t / b + std::max<std::int64_t>(b, 8); };
        // The plain bytes plus a 4-byte size field, rounded up to whole n-byte chunks, each chunk
        // becoming a b-byte block. For 512 bits, an empty file gives (0 + 4 + 62) / 63 * 64 = 64.
        auto ciphertextOf = [&](std::int64_t plain) { return (plain + 4 + n - 1) / n * b; };

        const std::int64_t cipher = largestCiphertext(bits);
        EXPECT_LE(decryptBuffer(cipher), IntMax);
        EXPECT_GT(decryptBuffer(cipher + 1), IntMax);

        const std::int64_t plain = largestPlainFile(bits);
        // The encryption side's buffer has the same form over the plain bytes and size field, with
        // n in place of b, and it must fit too.
        EXPECT_LE(plain + 4 + (plain + 4) / n + std::max<std::int64_t>(n, 8), IntMax);
        // plain is the largest file whose ciphertext stays within the largest accepted one; one
        // more byte pushes its ciphertext past it.
        EXPECT_LE(ciphertextOf(plain), cipher);
        EXPECT_GT(ciphertextOf(plain + 1), cipher);
        EXPECT_LT(plain, IntMax - 4);  // the size field is a 32-bit signed value
    }
}

}  // namespace
