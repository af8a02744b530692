// Sealed (age) files in the window's handlers: the check box "age形式で暗号化"
// chooses sealed encryption, decryption takes both formats by their first
// bytes, a key under 2048 bits is refused, a file made by the age program
// for our key opens, and each way a sealed file fails to open is told.

#include <memory>
#include <string>

#include "app/dialog/control_ids.h"
#include "app/files/age/age_file.h"
#include "app/files/age/ssh_key.h"
#include "app/files/age/ssh_rsa.h"
#include "rsa/prepared_key.h"
#include "tests/support/file_dialog_fixture.h"

namespace {

// The command prefix for the external age program, which the test that seals with that program
// extends with its own arguments.
const std::string AgeProgram = TESSARIN_AGE;
// Every sealed file starts with this line, so isSealed tells the two formats apart by this prefix
// alone.
const std::string VersionLine = "age-encryption.org/v1\n";
// The one message a key under 2048 bits gets, whether the window is sealing or opening a sealed
// file.
const std::string KeyTooSmallMessage = "age形式のファイルには 2048bit 以上の鍵が必要です。\n";

// Turns a hex string held by a TestKey into the BigNum form the age key types are built from.
BigNum numberOfHex(const std::string& hex) { return magnitudeOf(BigNum(hex.c_str())); }

// Pairs the key's modulus with any exponent; a different exponent gives a recipient the key's own
// identity does not match.
age::RsaPublicKey publicKeyOf(const TestKey& key, const std::string& exponent) {
    return {numberOfHex(key.modulus), numberOfHex(exponent)};
}

// Sealed with the library for the key (or for another exponent of its
// modulus: a recipient whose stanza the key does not find).
std::string sealedFor(const std::string& plain, const TestKey& key, const std::string& exponent,
                      bool armored = false) {
    // The writer streams into an in-memory sink, and the sink's bytes are copied out only after
    // finish has run.
    age::VectorSink sink;
    const std::vector<age::SshRsaRecipient> recipients{age::SshRsaRecipient(publicKeyOf(key, exponent))};
    age::AgeWriter writer(recipients, sink, armored);
    writer.write({reinterpret_cast<const unsigned char*>(plain.data()), plain.size()});
    writer.finish();
    return {sink.bytes().begin(), sink.bytes().end()};
}

// The plaintext of a sealed file, opened by the library with the key.
std::string openedWith(const std::string& file, const TestKey& key) {
    // The identity carries both the public key and a PreparedKey built from the bit size, modulus,
    // private exponent and public exponent.
    const age::SshRsaIdentity identity(
        publicKeyOf(key, key.publicExp),
        std::make_shared<const PreparedKey>(key.bits, key.modulus.c_str(), key.privateExp.c_str(), key.publicExp.c_str()));
    // The file's bytes pass from a SpanSource through a BufferedSource into the reader, with no
    // file on disk.
    age::SpanSource source({reinterpret_cast<const unsigned char*>(file.data()), file.size()});
    age::BufferedSource in(source);
    age::AgeReader reader(identity, in);
    std::string plain;
    // Each chunk the reader yields is appended until it reports finished, so the result is the
    // whole plaintext.
    while (!reader.finished()) {
        const std::span<const unsigned char> chunk = reader.next();
        plain.append(chunk.begin(), chunk.end());
    }
    return plain;
}

// Compares only the first VersionLine.size() bytes; a shorter or empty file does not match and
// counts as not sealed.
bool isSealed(const std::string& file) { return file.compare(0, VersionLine.size(), VersionLine) == 0; }

class SealedHandlers : public FileDialogTest {
protected:
    // Sets the host's check box state that the handlers read to choose sealed or block encryption.
    void sealFiles(bool on) { host.checkBoxes[IdSealedFormat] = on; }
};

using Handler = void (CTessarinDlg::*)();

struct EncryptionCase {
    const char* name;
    Handler run;
    const char* output;
};
// The batch handler writes into Encrypted/ under the input's own name; the others write
// encrypt.enc.
const EncryptionCase EncryptionHandlers[] = {
    {"暗号化", &CTessarinDlg::OnEncryptFile, "encrypt.enc"},
    {"暗号化非表示", &CTessarinDlg::OnEncryptFileQuiet, "encrypt.enc"},
    {"batch 暗号化", &CTessarinDlg::OnEncryptAttached, "Encrypted/plane.txt"},
    {"round trip", &CTessarinDlg::OnRoundTripTest, "encrypt.enc"},
};

TEST_F(SealedHandlers, TheCheckBoxChoosesTheFormatOfEveryEncryption) {
    const TestKey& key = testKey2048();
    // Over one chunk of the payload, so that sealing streams.
    const std::string plain = std::string(70000, 'x') + "end";
    for (const EncryptionCase& c : EncryptionHandlers) {
        // Four handlers by two box states give eight runs, each checked on its own.
        for (bool on : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (on ? ", sealed" : ", blocks"));
            // Key, box, file list and input are set again on every run, so each run starts from
            // the same state.
            useKey(key);
            sealFiles(on);
            host.list = {"plane.txt"};
            writeFile("plane.txt", plain);
            (dlg.*c.run)();
            EXPECT_TRUE(host.messages.empty());
            const std::string written = readFile(c.output);
            if (on) {
                ASSERT_TRUE(isSealed(written));
                EXPECT_EQ(openedWith(written, key), plain);
            } else {
                // With the box off, the output must match the expected block ciphertext byte for
                // byte.
                EXPECT_EQ(written, expectedCiphertext(plain, key));
            }
            // The round trip also decrypts what it wrote, so decrypt.txt must hold the plaintext
            // again.
            if (c.run == &CTessarinDlg::OnRoundTripTest) {
                EXPECT_EQ(readFile("decrypt.txt"), plain);
            }
        }
    }
}

TEST_F(SealedHandlers, AKeyUnder2048BitsIsRefusedForSealingBeforeAnyFile) {
    useKey(testKey512());
    sealFiles(true);
    host.list = {"plane.txt"};
    writeFile("plane.txt", "abc");
    for (const EncryptionCase& c : EncryptionHandlers) {
        SCOPED_TRACE(c.name);
        // Messages and log are cleared per handler, so each handler must refuse with exactly one
        // message and log nothing.
        host.messages.clear();
        host.log.clear();
        (dlg.*c.run)();
        EXPECT_EQ(host.messages, std::vector<std::string>{KeyTooSmallMessage});
        EXPECT_EQ(host.log, "");
        // No output file may exist, so the refusal comes before any file is created.
        EXPECT_FALSE(fileExists(c.output));
    }
}

struct DecryptionCase {
    const char* name;
    Handler run;
    const char* output;
};
const DecryptionCase DecryptionHandlers[] = {
    {"復号化", &CTessarinDlg::OnDecryptFile, "decrypt.txt"},
    {"復号化非表示", &CTessarinDlg::OnDecryptFileQuiet, "decrypt.txt"},
    {"batch 復号化", &CTessarinDlg::OnDecryptAttached, "Decrypted/encrypt.enc"},
};

// Whatever the check box says, decryption takes the format the file has.
TEST_F(SealedHandlers, EveryDecryptionOpensBothFormats) {
    const TestKey& key = testKey2048();
    const std::string plain = std::string(66000, 'y') + "end";
    // The same plaintext as block ciphertext, as a binary sealed file and as an armored sealed
    // file.
    const std::string files[] = {expectedCiphertext(plain, key), sealedFor(plain, key, key.publicExp),
                                 sealedFor(plain, key, key.publicExp, true)};
    // Three handlers by three files by two box states give eighteen runs.
    for (const DecryptionCase& c : DecryptionHandlers) {
        for (const std::string& file : files) {
            for (bool on : {false, true}) {
                // The first ten bytes in the trace show which of the three files the run used.
                SCOPED_TRACE(std::string(c.name) + ", " + file.substr(0, 10) + (on ? ", box on" : ""));
                useKey(key);
                sealFiles(on);
                host.list = {"encrypt.enc"};
                host.log.clear();
                writeFile("encrypt.enc", file);
                // The old output is removed so readFile sees only what this run wrote.
                std::remove(c.output);
                (dlg.*c.run)();
                EXPECT_TRUE(host.messages.empty());
                EXPECT_EQ(readFile(c.output), plain);
                // Only OnDecryptFile adds the hex dump and the plaintext to the log; the other
                // handlers log the key lines and the closing line alone.
                EXPECT_EQ(host.log, decryptionKeyLines(key) + (c.run == &CTessarinDlg::OnDecryptFile
                                                                   ? "暗号文(HEX)= " + dumpLines(file) +
                                                                         "\r\n\r\n復号文   = \r\n" + plain + "\r\n"
                                                                   : std::string()) +
                                        DecryptionDone);
            }
        }
    }
}

// The display handlers keep their lines: the plain file's length and text,
// then the sealed file's bytes where the ciphertext's were.
TEST_F(SealedHandlers, TheDisplayHandlersLogTheSealedFileAsTheCiphertext) {
    const TestKey& key = testKey2048();
    useKey(key);
    sealFiles(true);
    writeFile("plane.txt", "abc");
    dlg.OnEncryptFile();
    const std::string sealed = readFile("encrypt.enc");
    ASSERT_TRUE(isSealed(sealed));
    const std::string dump = "暗号文(HEX)= " + dumpLines(sealed) + "\r\n\r\n";
    // The plaintext "abc" is logged as 3 bytes, and the sealed file's dump takes the place the
    // ciphertext dump would have.
    EXPECT_EQ(host.log, encryptionKeyLines(key) + "平文長   = 3 byte\r\n\r\n\r\n平文     = \r\nabc\r\n\r\n" + dump +
                            EncryptionDone);

    host.log.clear();
    dlg.OnRoundTripTest();
    // encrypt.enc is read again after the round trip, because the expected dump must be of the
    // bytes that run wrote.
    const std::string again = readFile("encrypt.enc");
    EXPECT_EQ(host.log, "公開鍵   = " + key.publicExp + "\r\n" + decryptionKeyLines(key) + "ファイル plane.txt は開けました。\r\n" +
                            "ファイル encrypt.enc は開けました。\r\nファイル decrypt.txt は開けました。\r\n" +
                            "平文長   = 3 byte\r\n\r\n\r\n平文     = \r\nabc\r\n\r\n" + "暗号文(HEX)= " +
                            dumpLines(again) + "\r\n\r\n復号文   = \r\nabc\r\n");
    EXPECT_EQ(readFile("decrypt.txt"), "abc");
}

// `age -R key.pub` with the public key's ssh-rsa line; the window opens the
// file with its private key, also when only the decryption key is there
// (the public exponent is then found by a round trip).
TEST_F(SealedHandlers, AFileTheAgeProgramSealedForOurKeyOpens) {
    const TestKey& key = testKey2048();
    // key.pub holds the public key as an ssh-rsa line with the comment "test", the form the
    // external program reads for -R.
    writeFile("key.pub", age::sshRsaLine(publicKeyOf(key, key.publicExp), "test") + "\n");
    const std::string plain = std::string(100000, 'z') + "age";
    writeFile("plane.txt", plain);
    // The test stops here unless the external program exits with 0.
    ASSERT_EQ(std::system((AgeProgram + " -R key.pub -o encrypt.enc plane.txt").c_str()), 0);
    for (bool publicKeyShown : {true, false}) {
        SCOPED_TRACE(publicKeyShown ? "both keys" : "the decryption key alone");
        useKey(key);
        if (!publicKeyShown) host.setText(IdEncModulus, "");
        // decrypt.txt is removed so each of the two passes must write it anew.
        std::remove("decrypt.txt");
        dlg.OnDecryptFileQuiet();
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(readFile("decrypt.txt"), plain);
    }
}

TEST_F(SealedHandlers, ASealedFileThatDoesNotOpenSaysWhyAndWritesNothing) {
    const TestKey& key = testKey2048();
    // One chunk plus 100 bytes, so the payload holds a full first chunk and a short second one.
    const std::string plain(age::ChunkBytes + 100, 'p');
    const std::string sealed = sealedFor(plain, key, key.publicExp);
    // The index of the header MAC's first character, just after "\n--- ".
    const std::size_t macLine = sealed.find("\n--- ") + 5;
    // The payload starts on the byte after the MAC line's newline, with its nonce first.
    const std::size_t payload = sealed.find('\n', macLine) + 1;
    std::string otherMac = sealed;
    // Swapping between A and B always changes the MAC's first character, whatever it was.
    otherMac[macLine] = otherMac[macLine] == 'A' ? 'B' : 'A';
    std::string flipped = sealed;
    // Flips the lowest bit ten bytes into the first sealed chunk, past the nonce.
    flipped[payload + age::PayloadNonceBytes + 10] ^= 1;
    struct Case {
        const char* reason;
        std::string file;
        std::string ending;
    };
    const Case cases[] = {
        {"no matching key", sealedFor(plain, key, "3"), " を開ける鍵がありません (この鍵あてのファイルではありません)。\r\n"},
        {"header changed", otherMac, " のヘッダーが変更されています。\r\n"},
        {"damaged", flipped, " はチャンク 1 が壊れています。\r\n"},
        {"truncated", sealed.substr(0, payload + age::PayloadNonceBytes + age::SealedChunkBytes),
         " は途中で切れています。\r\n"},
    };
    for (const Case& c : cases) {
        for (const DecryptionCase& handler : DecryptionHandlers) {
            SCOPED_TRACE(std::string(c.reason) + ", " + handler.name);
            useKey(key);
            host.list = {"encrypt.enc"};
            host.log.clear();
            writeFile("encrypt.enc", c.file);
            (dlg.*handler.run)();
            EXPECT_TRUE(host.messages.empty());
            // Each reason is told in the log, not in a message box, and the run does not end with
            // the completion line.
            EXPECT_NE(host.log.find("ファイル encrypt.enc" + c.ending), std::string::npos) << host.log;
            EXPECT_EQ(host.log.find("復号化終了"), std::string::npos);
            EXPECT_FALSE(fileExists(handler.output));
        }
    }
}

// "中止" stops sealing and opening alike, and the output stays as it was.
TEST_F(SealedHandlers, AStoppedSealedJobWritesNothing) {
    const TestKey& key = testKey2048();
    // Three chunks of input, so the job is still running when the cancel answer comes.
    const std::string plain(3 * age::ChunkBytes, 's');
    writeFile("plane.txt", plain);
    writeFile("encrypt.enc", sealedFor(plain, key, key.publicExp));
    const Handler handlers[] = {&CTessarinDlg::OnEncryptFileQuiet, &CTessarinDlg::OnDecryptFileQuiet};
    for (Handler run : handlers) {
        useKey(key);
        sealFiles(true);
        const std::string before = readFile("encrypt.enc");
        host.log.clear();
        // The question count is reset on every run, so both handlers are stopped from the second
        // question on.
        host.cancelQuestions = 0;
        host.cancelFromQuestion = 2;
        (dlg.*run)();
        EXPECT_NE(host.log.find("処理を中止しました。\r\n"), std::string::npos) << host.log;
        // encrypt.enc is the output of the sealing run and the input of the opening run, and must
        // be unchanged after either.
        EXPECT_EQ(readFile("encrypt.enc"), before);
        EXPECT_FALSE(fileExists("decrypt.txt"));
    }
}

TEST_F(SealedHandlers, ASealedFileDoesNotOpenWithAKeyUnder2048Bits) {
    // Sealed for the 2048-bit key but opened with the 512-bit key: refused with the size message
    // before any output is written.
    writeFile("encrypt.enc", sealedFor("abc", testKey2048(), testKey2048().publicExp));
    useKey(testKey512());
    dlg.OnDecryptFile();
    EXPECT_EQ(host.messages, std::vector<std::string>{KeyTooSmallMessage});
    EXPECT_FALSE(fileExists("decrypt.txt"));
}

}  // namespace
