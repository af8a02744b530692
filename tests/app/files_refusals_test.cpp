// What the file handlers refuse instead of losing data or writing garbage as
// success: an output reached through a link to a file of another role, a key
// that cannot work, a ciphertext this key did not make; and what a pipe whose
// reader has gone, or a name swapped mid-run, does to them.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/files/output_file.h"
#include "tests/support/file_dialog_fixture.h"
#include "tests/support/stopping_reader.h"

namespace {

namespace fs = std::filesystem;

using FileRefusals = FileDialogTest;

const std::string NotThisKeys = " はこの鍵の暗文ではありません。\r\n";

// The round trip with the decrypted name a link to the ciphertext name,
// which does not exist yet: both outputs would be one file.
TEST_F(FileRefusals, OutputsReachedThroughLinksToAnotherRoleAreRefused) {
    const TestKey& key = testKey512();
    useKey(key);
    writeFile("plane.txt", "plain");
    struct Case {
        const char* name;
        const char* cipher;
        const char* decrypted;
        const char* link;    // a link made first
        const char* target;  // what it names
        const char* refused;
    };
    const Case cases[] = {
        {"decrypted name links to the new ciphertext", "a.enc", "b.txt", "b.txt", "a.enc", "b.txt"},
        {"ciphertext name links to the decrypted one", "c.enc", "d.txt", "c.enc", "d.txt", "d.txt"},
        {"ciphertext name links to the plain file", "e.enc", "f.txt", "e.enc", "plane.txt", "e.enc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.target, c.link);
        host.texts[IdCipherFile] = c.cipher;
        host.texts[IdDecryptedFile] = c.decrypted;
        host.log.clear();
        dlg.OnRoundTripTest();
        EXPECT_NE(host.log.find(std::string("ファイル ") + c.refused + " は入力ファイルと同じです。\r\n"),
                  std::string::npos);
        EXPECT_EQ(host.log.find("暗号文"), std::string::npos);
        EXPECT_EQ(readFile("plane.txt"), "plain");
        EXPECT_TRUE(fs::is_symlink(c.link));
    }
}

TEST_F(FileRefusals, AnOutputNamedByALinkReplacesTheFileItLeadsTo) {
    const TestKey& key = testKey512();
    useKey(key);
    writeFile("plane.txt", "abc");
    fs::create_directory("keep");
    writeFile("keep/real.enc", "old");
    fs::create_symlink("keep/real.enc", "encrypt.enc");
    dlg.OnEncryptFileQuiet();
    EXPECT_EQ(readFile("keep/real.enc"), expectedCiphertext("abc", key));
    EXPECT_TRUE(fs::is_symlink("encrypt.enc"));
}

// A host that, at the first append that matches, swaps the decrypted file's
// name for a link to the plain file: the window between the checks and the
// write, held open from inside the handler.
class SwappingHost : public FakeHost {
public:
    std::string trigger;
    bool swapped = false;
    void appendToLog(const std::string& text) override {
        FakeHost::appendToLog(text);
        if (swapped || text.find(trigger) == std::string::npos) return;
        fs::remove("decrypt.txt");
        fs::create_symlink("plane.txt", "decrypt.txt");
        swapped = true;
    }
};

TEST(FileRefusalsRace, ANameSwappedForALinkMidRunTruncatesNoInput) {
    TempDir folder;
    WorkingDirectory in(folder.path());
    const TestKey& key = testKey512();
    for (const char* trigger : {"平文長", "復号文"}) {
        SCOPED_TRACE(trigger);
        SwappingHost host;
        host.trigger = trigger;
        CTessarinDlg dialog(host);
        dialog.OnInitDialog();
        useKeyPair(host, dialog, key);
        fs::remove("decrypt.txt");
        folder.write("plane.txt", "the plain file");

        dialog.OnRoundTripTest();
        EXPECT_TRUE(host.swapped);
        EXPECT_EQ(TempDir::read("plane.txt"), "the plain file");
        EXPECT_EQ(TempDir::read("decrypt.txt"), "the plain file");  // the decrypted bytes, in place of the link
        EXPECT_FALSE(fs::is_symlink("decrypt.txt"));
    }
}

// `encrypt.enc` a FIFO read by a reader that stops after ten bytes (`head -c
// 10`): the write fails and is reported, the program goes on, the keys can
// still be saved.
TEST_F(FileRefusals, APipeWhoseReaderStopsIsAFailedWrite) {
    ignoreBrokenPipeSignal();
    const TestKey& key = testKey512();
    useKey(key);
    writeFile("plane.txt", std::string(200000, 'p'));
    ASSERT_EQ(::mkfifo("encrypt.enc", 0600), 0);
    const int reader = ::open("encrypt.enc", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Another writer, so that the reader waits for the handler's bytes
    // instead of seeing the end of a pipe nobody writes.
    const int otherWriter = ::open("encrypt.enc", O_WRONLY | O_NONBLOCK);
    ASSERT_GE(otherWriter, 0);
    std::thread head = readTenBytesThenClose(reader);
    dlg.OnEncryptFileQuiet();
    head.join();
    ::close(otherWriter);
    EXPECT_EQ(host.messages, std::vector<std::string>{"ファイル encrypt.enc は書き込めませんでした。\n"}) << host.log;
    EXPECT_EQ(host.log.find("終了"), std::string::npos);

    host.messages.clear();
    dlg.OnOK();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.endedWith, IdOk);
    EXPECT_TRUE(fileExists("RSAkeyDC1.bin"));
}

// A key that cannot work is refused with a message box before any file is
// touched, by every handler that would use it.
TEST_F(FileRefusals, KeysThatCannotWorkAreRefusedBeforeAnyFile) {
    const TestKey& key = testKey512();
    const TestKey& big = testKey2048();
    const std::string notHex = "鍵が16進数ではありません。\n";
    const std::string sizeMismatch = "共通法鍵の長さが鍵のビット数に合いません。\n";
    const std::string even = "共通法鍵が偶数です。\n";
    std::string evenModulus = key.modulus;
    evenModulus.back() = 'A';
    struct Case {
        const char* name;
        const TestKey* shown;  // the key in the boxes
        int radio;
        std::optional<std::string> exponent;  // in place of the key's own
        std::optional<std::string> modulus;
        std::string message;
    };
    const std::string exponentWithSpaces = key.publicExp + "  ";
    const Case cases[] = {
        {"512-bit keys, 2048bit clicked", &key, IdKeySize2048, {}, {}, sizeMismatch},
        {"2048-bit keys, 512bit clicked", &big, IdKeySize512, {}, {}, sizeMismatch},
        {"a modulus one byte short", &key, IdKeySize512, {}, key.modulus.substr(2), sizeMismatch},
        {"a zero modulus", &key, IdKeySize512, {}, "0", sizeMismatch},
        {"an even modulus", &key, IdKeySize512, {}, evenModulus, even},
        {"trailing spaces after the exponent", &key, IdKeySize512, exponentWithSpaces, {}, notHex},
        {"a signed exponent", &key, IdKeySize512, "-10001", {}, notHex},
        {"an empty exponent", &key, IdKeySize512, "", {}, notHex},
        {"a modulus that is not hexadecimal", &key, IdKeySize512, {}, "XYZ", notHex},
    };
    struct Handler {
        const char* name;
        void (CTessarinDlg::*run)();
    };
    const Handler handlers[] = {
        {"encrypt", &CTessarinDlg::OnEncryptFile},       {"encrypt quietly", &CTessarinDlg::OnEncryptFileQuiet},
        {"decrypt", &CTessarinDlg::OnDecryptFile},       {"decrypt quietly", &CTessarinDlg::OnDecryptFileQuiet},
        {"round trip", &CTessarinDlg::OnRoundTripTest},  {"batch encryption", &CTessarinDlg::OnEncryptAttached},
        {"batch decryption", &CTessarinDlg::OnDecryptAttached},
    };
    fs::create_directory("Encrypted");
    fs::create_directory("Decrypted");
    writeFile("plane.txt", std::string(2000, 'x'));
    host.list = {"plane.txt"};
    for (const Case& c : cases) {
        for (const Handler& h : handlers) {
            SCOPED_TRACE(std::string(c.name) + ", " + h.name);
            useKey(*c.shown);
            host.checked = c.radio;
            if (c.exponent) host.texts[IdPublicExp] = host.texts[IdPrivateExp] = *c.exponent;
            if (c.modulus) host.texts[IdEncModulus] = host.texts[IdDecModulus] = *c.modulus;
            writeFile("encrypt.enc", "previous ciphertext");
            host.log.clear();
            host.messages.clear();

            (dlg.*h.run)();
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
            EXPECT_EQ(host.log, "");
            EXPECT_EQ(readFile("encrypt.enc"), "previous ciphertext");
            EXPECT_FALSE(fileExists("decrypt.txt"));
            EXPECT_TRUE(fs::is_empty("Encrypted"));
            EXPECT_TRUE(fs::is_empty("Decrypted"));
        }
    }
}

// Decrypting what this key did not encrypt is refused with one line naming
// the file, and the previous decrypted file stays.
TEST_F(FileRefusals, CiphertextsThisKeyDidNotMakeAreRefused) {
    const TestKey& key = testKey512();
    useKey(key);
    const std::size_t b = 64;
    auto encrypt = [&](const std::string& record) { return oracleBlocks(record, b - 1, b, key.publicExp, key.modulus); };
    std::string lyingSize = recordOf("abc");
    lyingSize[0] = 100;
    std::string extraBlock = recordOf("abc");
    extraBlock.resize(b - 1 + 1, '\0');  // a whole block of padding that encryption never adds
    struct Case {
        const char* name;
        std::string cipher;
    };
    const Case cases[] = {
        {"an empty file", ""},
        {"a plain file", "this is no ciphertext, just words"},
        {"a ciphertext cut inside a block", expectedCiphertext(std::string(100, 'a'), key).substr(0, 100)},
        {"a ciphertext cut after a block", expectedCiphertext(std::string(100, 'a'), key).substr(0, b)},
        {"a ciphertext and a half block", expectedCiphertext("abc", key) + std::string(17, '\x55')},
        {"a block above the modulus", std::string(b, '\xFF')},
        {"a ciphertext made with another exponent", oracleBlocks(recordOf("abc"), b - 1, b, key.privateExp, key.modulus)},
        {"a size record that lies", encrypt(lyingSize)},
        {"padding that is not zero", encrypt(recordOf("abc") + "X")},
        {"a block of padding too many", encrypt(extraBlock)},
    };
    fs::create_directory("Decrypted");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("encrypt.enc", c.cipher);
        writeFile("decrypt.txt", "previous");
        writeFile("Decrypted/encrypt.enc", "previous");
        dlg.m_cipherFile = "encrypt.enc";
        for (void (CTessarinDlg::*handler)() : {&CTessarinDlg::OnDecryptFile, &CTessarinDlg::OnDecryptFileQuiet}) {
            host.log.clear();
            (dlg.*handler)();
            const std::string refusal = "ファイル encrypt.enc" + NotThisKeys;
            ASSERT_GE(host.log.size(), refusal.size());
            EXPECT_EQ(host.log.substr(host.log.size() - refusal.size()), refusal);
            EXPECT_EQ(host.log.find("復号文"), std::string::npos);
            EXPECT_EQ(readFile("decrypt.txt"), "previous");
        }
        // The batch stops there, without the closing line.
        host.log.clear();
        host.list = {"encrypt.enc", "encrypt.enc"};
        dlg.OnDecryptAttached();
        EXPECT_EQ(host.log, decryptionKeyLines(key) + "ファイル encrypt.enc" + NotThisKeys);
        EXPECT_EQ(host.selection, 0);
        EXPECT_EQ(readFile("Decrypted/encrypt.enc"), "previous");
    }
}

// Public and private exponent of different pairs: the round trip's own
// ciphertext does not decrypt, and says so instead of writing garbage.
TEST_F(FileRefusals, ARoundTripWithExponentsOfDifferentPairsIsRefused) {
    const TestKey& key = testKey512();
    useKey(key);
    host.texts[IdPrivateExp] = key.publicExp;
    writeFile("plane.txt", "abc");
    writeFile("decrypt.txt", "previous");
    dlg.OnRoundTripTest();
    const std::string refusal = "ファイル encrypt.enc" + NotThisKeys;
    ASSERT_GE(host.log.size(), refusal.size());
    EXPECT_EQ(host.log.substr(host.log.size() - refusal.size()), refusal);
    EXPECT_EQ(readFile("decrypt.txt"), "previous");
    EXPECT_EQ(readFile("encrypt.enc"), expectedCiphertext("abc", key));
}

}  // namespace
