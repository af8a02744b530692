// The single-file handlers and the round-trip test: logs, files and messages.

#include <climits>
#include <string>

#include "tests/support/file_dialog_fixture.h"

namespace {

// The single message a handler shows when its key flags refuse it; the flags test expects it
// alone, with an empty log.
const std::string NoKeyMessage = "＜鍵を作る＞ボタンをクリックして\n鍵を作成してください。\n";

// Printable ASCII, so the whole file shows in the log as it is.
std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // i % 95 runs 0 to 94, so the bytes run from ' ' (32) to '~' (126) and repeat; byte 95 is ' '
    // again.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(' ' + i % 95);
    return bytes;
}

using FileHandlers = FileDialogTest;

TEST_F(FileHandlers, EncryptsAndDecryptsAbcWithTheWholeLog) {
    const TestKey& key = testKey512();
    useKey(key);
    writeFile("plane.txt", "abc");

    dlg.OnEncryptFile();
    const std::string cipher = readFile("encrypt.enc");
    ASSERT_EQ(cipher.size(), 64u);
    // The record is the little-endian size field 03 00 00 00 followed by "abc", 7 bytes in all; at
    // 512 bits a block carries up to 63 record bytes and gives 64 cipher bytes, so this record
    // makes one block.
    EXPECT_EQ(cipher, oracleBlocks(std::string("\x03\0\0\0abc", 7), 63, 64, key.publicExp, key.modulus));
    // The dump puts 30 cipher bytes on each line, each line after a CRLF: 30 + 30 + 4 covers the
    // 64 bytes.
    const std::string dump = "\r\n" + hexPairs(cipher.substr(0, 30)) + "\r\n" + hexPairs(cipher.substr(30, 30)) +
                             "\r\n" + hexPairs(cipher.substr(60, 4));
    // The logged plaintext length is 7, the whole record with its size field, not the 3 bytes of
    // the file.
    EXPECT_EQ(host.log, encryptionKeyLines(key) + "平文長   = 7 byte\r\n\r\n\r\n平文     = \r\nabc\r\n\r\n" +
                            "暗号文(HEX)= " + dump + "\r\n\r\n" + EncryptionDone);
    EXPECT_EQ(host.logLimit, INT_MAX);

    // Cleared so that the next comparison holds only the decryption's log.
    host.log.clear();
    dlg.OnDecryptFile();
    EXPECT_EQ(readFile("decrypt.txt"), "abc");
    // Decryption logs the same dump of the ciphertext it reads, then the decrypted text.
    EXPECT_EQ(host.log, decryptionKeyLines(key) + "暗号文(HEX)= " + dump + "\r\n\r\n" + "復号文   = \r\nabc\r\n" +
                            DecryptionDone);
    EXPECT_TRUE(host.messages.empty());
}

// Quiet handlers write the same ciphertext and plaintext files, but log only the key lines and the
// closing line.
TEST_F(FileHandlers, QuietVariantsWriteTheSameFilesAndLogOnlyKeysAndTheEnd) {
    const TestKey& key = testKey512();
    useKey(key);
    writeFile("plane.txt", "quiet text");

    dlg.OnEncryptFileQuiet();
    EXPECT_EQ(readFile("encrypt.enc"), expectedCiphertext("quiet text", key));
    EXPECT_EQ(host.log, encryptionKeyLines(key) + EncryptionDone);

    host.log.clear();
    dlg.OnDecryptFileQuiet();
    EXPECT_EQ(readFile("decrypt.txt"), "quiet text");
    EXPECT_EQ(host.log, decryptionKeyLines(key) + DecryptionDone);
    EXPECT_EQ(host.logLimit, INT_MAX);
}

TEST_F(FileHandlers, RecordSizesAroundTheBlockBoundaries) {
    struct Case {
        const TestKey& key;
        std::size_t size;
        std::size_t cipherSize;
    };
    // A record is the file plus its 4-byte size field. At 512 bits a block carries 63 record bytes
    // into 64 cipher bytes, so 59 + 4 = 63 fits one block and 60 + 4 = 64 needs two (128). At 2048
    // bits it carries 255 into 256, so 251 + 4 fits one block and 252 + 4 needs two (512).
    const Case cases[] = {
        {testKey512(), 0, 64},     // the record is the 4 zero bytes of its size
        {testKey512(), 59, 64},    // a 63-byte record: one block
        {testKey512(), 60, 128},   // 64 bytes: two
        {testKey2048(), 251, 256}, // 255 bytes at 2048 bits: one block
        {testKey2048(), 252, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key.bits) + " bits, " + std::to_string(c.size) + " bytes");
        useKey(c.key);
        // Cleared on each case so that the searches below see only this case's log.
        host.log.clear();
        const std::string plain = patternBytes(c.size);
        writeFile("plane.txt", plain);

        dlg.OnEncryptFile();
        const std::string cipher = readFile("encrypt.enc");
        EXPECT_EQ(cipher.size(), c.cipherSize);
        EXPECT_EQ(cipher, expectedCiphertext(plain, c.key));
        // The logged length counts the size field too: file size + 4.
        EXPECT_NE(host.log.find("平文長   = " + std::to_string(c.size + 4) + " byte\r\n"), std::string::npos);
        EXPECT_NE(host.log.find("平文     = \r\n" + plain + "\r\n\r\n暗号文(HEX)= " + dumpLines(cipher) + "\r\n\r\n"),
                  std::string::npos);

        // Decrypting checks the round trip for every size, the empty file included.
        dlg.OnDecryptFileQuiet();
        EXPECT_EQ(readFile("decrypt.txt"), plain);
    }
}

TEST_F(FileHandlers, FileTextInTheLogStopsAtZeroAndShowsBadUtf8AsReplacement) {
    const TestKey& key = testKey512();
    useKey(key);
    // The 12 bytes hold a valid two-byte UTF-8 é, a lone 0xFF byte, and a zero byte followed by
    // more bytes.
    const std::string plain("caf\xC3\xA9 \xFF!\0tail", 12);
    writeFile("plane.txt", plain);

    dlg.OnEncryptFile();
    // The log shows the text up to the zero byte, with 0xFF shown as U+FFFD (EF BF BD) and the
    // bytes after the zero left out.
    EXPECT_NE(host.log.find("平文     = \r\ncafé \xEF\xBF\xBD!\r\n\r\n"), std::string::npos);
    host.log.clear();
    dlg.OnDecryptFile();
    // The file itself keeps all 12 bytes, the zero and what follows it included.
    EXPECT_EQ(readFile("decrypt.txt"), plain);
    EXPECT_NE(host.log.find("復号文   = \r\ncafé \xEF\xBF\xBD!\r\n" + DecryptionDone), std::string::npos);
}

TEST_F(FileHandlers, DecryptionOpensTheKeptCiphertextNameNotBox1010) {
    const TestKey& key = testKey512();
    useKey(key);
    writeFile("encrypt.enc", expectedCiphertext("from the start name", key));
    // The box now holds other.enc, yet decryption still reads encrypt.enc, the name the dialog
    // kept.
    host.texts[IdCipherFile] = "other.enc";

    dlg.OnDecryptFile();
    EXPECT_EQ(readFile("decrypt.txt"), "from the start name");

    // After an encryption the kept name is the one box 1010 held then.
    writeFile("plane.txt", "second");
    // Encryption writes to the name in the box, other.enc, and keeps that name for later
    // decryptions.
    dlg.OnEncryptFileQuiet();
    // Changing the box back does not change the kept name, so "second" is read from other.enc.
    host.texts[IdCipherFile] = "encrypt.enc";
    dlg.OnDecryptFileQuiet();
    EXPECT_EQ(readFile("decrypt.txt"), "second");
    EXPECT_EQ(dlg.m_cipherFile, "other.enc");
}

TEST(FileHandlerFlags, KeyFlagsDecideWhetherAHandlerRuns) {
    struct Case {
        const char* name;
        void (CTessarinDlg::*handler)();
        int made, encLoaded, decLoaded;
        bool refused;
    };
    // By this table, encryption runs with the encryption key loaded and decryption with the
    // decryption key loaded. The round trip runs with made keys and is refused even when both keys
    // are loaded.
    const Case cases[] = {
        {"encrypt with a loaded decryption key", &CTessarinDlg::OnEncryptFile, 0, 0, 1, true},
        {"quiet encrypt with a loaded decryption key", &CTessarinDlg::OnEncryptFileQuiet, 0, 0, 1, true},
        {"decrypt with a loaded encryption key", &CTessarinDlg::OnDecryptFile, 0, 1, 0, true},
        {"quiet decrypt with a loaded encryption key", &CTessarinDlg::OnDecryptFileQuiet, 0, 1, 0, true},
        {"round trip with both keys loaded", &CTessarinDlg::OnRoundTripTest, 0, 1, 1, true},
        {"encrypt with a loaded encryption key", &CTessarinDlg::OnEncryptFile, 0, 1, 0, false},
        {"decrypt with a loaded decryption key", &CTessarinDlg::OnDecryptFile, 0, 0, 1, false},
        {"round trip with made keys", &CTessarinDlg::OnRoundTripTest, 1, 0, 0, false},
    };
    const TestKey& key = testKey512();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        WorkingDirectory in(folder.path());
        FakeHost fresh;
        CTessarinDlg dialog(fresh);
        dialog.OnInitDialog();
        // The key boxes are filled so that a handler allowed to run has a usable key.
        fresh.texts[IdEncModulus] = fresh.texts[IdDecModulus] = key.modulus;
        fresh.texts[IdPublicExp] = key.publicExp;
        fresh.texts[IdPrivateExp] = key.privateExp;
        folder.write("plane.txt", "x");
        // A ciphertext is placed so that an allowed decryption has something to read.
        folder.write("encrypt.enc", expectedCiphertext("x", key));
        dialog.m_keysMade = c.made;
        dialog.m_encKeyLoaded = c.encLoaded;
        dialog.m_decKeyLoaded = c.decLoaded;

        (dialog.*c.handler)();
        // Refused handlers set the log limit as well.
        EXPECT_EQ(fresh.logLimit, INT_MAX);
        if (c.refused) {
            EXPECT_EQ(fresh.messages, std::vector<std::string>{NoKeyMessage});
            EXPECT_EQ(fresh.log, "");
            // A refused handler writes no decrypted file.
            EXPECT_FALSE(fileExists("decrypt.txt"));
        } else {
            EXPECT_TRUE(fresh.messages.empty());
            EXPECT_NE(fresh.log, "");
        }
    }
}

TEST_F(FileHandlers, RoundTripLogsEveryStepAndEndsWithoutAClosingLine) {
    const TestKey& key = testKey512();
    useKey(key);
    writeFile("plane.txt", "round trip");

    dlg.OnRoundTripTest();
    const std::string cipher = readFile("encrypt.enc");
    EXPECT_EQ(cipher, expectedCiphertext("round trip", key));
    EXPECT_EQ(readFile("decrypt.txt"), "round trip");
    // The round trip logs all three key values, then one line per opened file. The length is 10 +
    // 4 = 14. The log ends at the decrypted text, with no closing line.
    EXPECT_EQ(host.log, "公開鍵   = " + key.publicExp + "\r\n秘密鍵   = " + key.privateExp + "\r\n共通法鍵 = " +
                            key.modulus + "\r\n\r\n" + "ファイル plane.txt は開けました。\r\n" +
                            "ファイル encrypt.enc は開けました。\r\n" + "ファイル decrypt.txt は開けました。\r\n" +
                            "平文長   = 14 byte\r\n\r\n\r\n平文     = \r\nround trip\r\n\r\n" + "暗号文(HEX)= " +
                            dumpLines(cipher) + "\r\n\r\n" + "復号文   = \r\nround trip\r\n");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FileHandlers, RoundTripWithAMissingPlainFileLogsOnlyThat) {
    const TestKey& key = testKey512();
    useKey(key);
    host.texts[IdPlainFile] = "missing.txt";

    dlg.OnRoundTripTest();
    EXPECT_EQ(host.log, "公開鍵   = " + key.publicExp + "\r\n秘密鍵   = " + key.privateExp + "\r\n共通法鍵 = " +
                            key.modulus + "\r\n\r\nファイル missing.txt は開けませんでした。\r\n");
    // Once the plain file fails to open, neither output file is created.
    EXPECT_FALSE(fileExists("encrypt.enc"));
    EXPECT_FALSE(fileExists("decrypt.txt"));
}

TEST_F(FileHandlers, OpenFailuresEndTheHandler) {
    const TestKey& key = testKey512();
    useKey(key);
    host.texts[IdPlainFile] = "missing.txt";
    dlg.OnEncryptFile();
    EXPECT_EQ(host.log, encryptionKeyLines(key) + "ファイル missing.txt は開けませんでした。\r\n");

    host.log.clear();
    writeFile("plane.txt", "p");
    host.texts[IdPlainFile] = "plane.txt";
    // The folder does not exist, so the output cannot be created, and the log names that output.
    host.texts[IdCipherFile] = "no-such-folder/out.enc";
    dlg.OnEncryptFileQuiet();
    EXPECT_EQ(host.log, encryptionKeyLines(key) + "ファイル no-such-folder/out.enc は開けませんでした。\r\n");

    // The decryption handlers keep that name and cannot open it.
    host.log.clear();
    // The message goes to a box, and the log keeps only the key lines.
    dlg.OnDecryptFile();
    EXPECT_EQ(host.messages, std::vector<std::string>{"暗文ファイルは開けませんでした。\n"});
    EXPECT_EQ(host.log, decryptionKeyLines(key));
}

// A host that counts appends: large files must reach the log in a few texts.
class CountingHost : public FakeHost {
public:
    int appends = 0;
    void appendToLog(const std::string& text) override {
        ++appends;
        FakeHost::appendToLog(text);
    }
};

TEST(FileHandlersLog, DumpAndPlaintextAreAppendedAsWholeTexts) {
    TempDir folder;
    WorkingDirectory in(folder.path());
    CountingHost host;
    CTessarinDlg dialog(host);
    dialog.OnInitDialog();
    const TestKey& key = testKey512();
    useKeyPair(host, dialog, key);
    folder.write("plane.txt", patternBytes(3000));

    dialog.OnEncryptFile();
    // A 3000-byte file still takes only four appends, because the plaintext and the whole dump
    // each go in as one text.
    EXPECT_EQ(host.appends, 4);  // keys, plaintext, dump, closing line
    EXPECT_EQ(TempDir::read("encrypt.enc"), expectedCiphertext(patternBytes(3000), key));
}

}  // namespace
