// One table of key files that the window and the command line accept or
// refuse alike, for the same reason: the window's load buttons and its file
// handlers show the reason in a message box, the command line names the key
// file and the reason on standard error. Encryption uses a key as public,
// decryption as private, in both.

#include <string>
#include <vector>

#include "app/dialog/control_ids.h"
#include "tests/cli/cli_fixture.h"

namespace {

enum class Use { Encryption, Decryption };

struct KeyCase {
    const char* name;
    Use use;
    std::string sizeLine;
    std::string exponent;
    std::string modulus;
    std::string windowMessage;  // empty: accepted
    std::string cliReason;      // empty: accepted
};

std::vector<KeyCase> keyCases() {
    const TestKey& key = testKey512();
    const std::string n = key.modulus;
    std::string evenModulus = n;
    evenModulus.back() = 'A';
    const std::string notHex = "鍵が16進数ではありません。\n";
    const std::string tooLong = "鍵の桁数が鍵のビット数を超えています。\n";
    const std::string zero = "指数が 0 の鍵は使えません。\n";
    const std::string one = "指数が 1 の鍵は使えません。\n";
    return {
        {"a public key", Use::Encryption, "512", key.publicExp, n, "", ""},
        {"a private key", Use::Decryption, "512", key.privateExp, n, "", ""},
        {"a public exponent of 0", Use::Encryption, "512", "0000", n, zero, "the exponent is zero"},
        {"a private exponent of 0", Use::Decryption, "512", "0", n, zero, "the exponent is zero"},
        {"a public exponent of 1", Use::Encryption, "512", "00000001", n, one,
         "the exponent is 1, which leaves every block as it is"},
        {"a private exponent of 1", Use::Decryption, "512", "1", n, one,
         "the exponent is 1, which leaves every block as it is"},
        {"an even public exponent", Use::Encryption, "512", "00010000", n, "公開鍵が偶数です。\n",
         "the public exponent is even: no private exponent inverts it"},
        {"an even private exponent", Use::Decryption, "512", "00010000", n, "", ""},
        {"an even modulus", Use::Encryption, "512", key.publicExp, evenModulus, "共通法鍵が偶数です。\n",
         "the modulus is even"},
        {"a modulus a byte short", Use::Decryption, "512", key.privateExp, n.substr(2),
         "共通法鍵の長さが鍵のビット数に合いません。\n", "the modulus has 503 bits, too few for a 512-bit key"},
        {"an exponent that is not hexadecimal", Use::Encryption, "512", "0001G001", n, notHex,
         "line 2 (exponent) is not hexadecimal"},
        {"no modulus", Use::Decryption, "512", key.privateExp, "", notHex, "line 3 holds no modulus"},
        {"an exponent line of 4000 digits", Use::Encryption, "512", std::string(4000, '1'), n, tooLong,
         "line 2 (exponent) is longer than 128 characters"},
        {"a modulus with leading zeros", Use::Decryption, "512", key.privateExp, "00" + n, tooLong,
         "line 3 (modulus) is longer than 128 characters"},
        {"no key size", Use::Encryption, "8192", key.publicExp, n, "鍵の長さが不正です。\n",
         "line 1 is not a key size of 512, 1024, 1536, 2048, 3072 or 4096 bits"},
    };
}

using KeyRefusals = CliTest;

TEST_F(KeyRefusals, BothFrontEndsAcceptOrRefuseEachKeyFileForTheSameReason) {
    writeKeyFiles(testKey512());
    writeFile("plane.txt", "some text");
    ASSERT_EQ(runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "encrypt.enc", "plane.txt"}).status, 0);
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(c.name);
        const bool encrypts = c.use == Use::Encryption;
        writeFile("key.bin", keyFileBytes(c.sizeLine, c.exponent, c.modulus));
        const std::vector<std::string> expected =
            c.windowMessage.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.windowMessage};

        // The window's load button of the key's use.
        host.messages.clear();
        host.texts.clear();
        host.fileAnswers.push_back(dir.file("key.bin"));
        encrypts ? dlg.OnLoadEncryptionKey() : dlg.OnLoadDecryptionKey();
        EXPECT_EQ(host.messages, expected) << "loading";
        const int exponentBox = encrypts ? IdPublicExp : IdPrivateExp;
        EXPECT_EQ(host.text(exponentBox), c.windowMessage.empty() ? c.exponent : "");

        // The window's quiet file handler, with the texts typed into the boxes.
        if (c.sizeLine == "512") {
            host.messages.clear();
            host.checked = IdKeySize512;
            host.setText(exponentBox, c.exponent);
            host.setText(encrypts ? IdEncModulus : IdDecModulus, c.modulus);
            dlg.m_keysMade = 1;
            encrypts ? dlg.OnEncryptFileQuiet() : dlg.OnDecryptFileQuiet();
            EXPECT_EQ(host.messages, expected) << "a file handler";
        }

        // The command line's command of the key's use.
        const CliResult result = encrypts ? runCli({"encrypt", "-k", "key.bin", "-o", "out.enc", "plane.txt"})
                                          : runCli({"decrypt", "-k", "key.bin", "-o", "out.txt", "encrypt.enc"});
        if (c.cliReason.empty()) {
            EXPECT_EQ(result.err.find("key.bin"), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "tessarin-cli: key.bin: " + c.cliReason + "\n");
        }
    }
}

}  // namespace
