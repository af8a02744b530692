// Keys moved between tessarin-cli and the openssl command line: an exported
// private key passes `openssl rsa -check`; raw RSA with the exported public
// key gives the engine's block (ours little-endian, OpenSSL's big-endian); a
// key from `openssl genrsa` imports and carries a file there and back.

#include <cstdlib>
#include <random>

#include "bignum/bignum.h"
#include "cli/pem_keys.h"
#include "rsa/engine.h"
#include "rsa/factor_recovery.h"
#include "tests/cli/cli_fixture.h"

namespace {

class CliOpenSsl : public CliTest {
protected:
    void SetUp() override {
        if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command";
    }

    // Runs a shell command in the test folder; its exit status.
    static int shell(const std::string& command) {
        const int status = std::system((command + " 2>openssl.err").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

std::string reversed(std::string bytes) { return std::string(bytes.rbegin(), bytes.rend()); }

TEST_F(CliOpenSsl, ExportedPrivateKeysPassOpensslCheck) {
    for (const TestKey* key : {&testKey512(), &testKey2048()}) {
        SCOPED_TRACE(key->bits);
        writeKeyFiles(*key);
        const CliResult exported =
            runCli({"export", "-e", "RSAkeyEC1.bin", "-d", "RSAkeyDC1.bin", "-o", "private.pem"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(readFile("private.pem").rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
        struct stat info {};
        ASSERT_EQ(stat("private.pem", &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(shell("openssl rsa -check -noout -in private.pem > check.out"), 0) << readFile("openssl.err");
        EXPECT_EQ(readFile("check.out"), "RSA key ok\n");
        // The same modulus on both sides.
        ASSERT_EQ(shell("openssl rsa -noout -modulus -in private.pem > modulus.out"), 0);
        EXPECT_EQ(readFile("modulus.out"), "Modulus=" + key->modulus + "\n");
    }
}

TEST_F(CliOpenSsl, RawOpensslEncryptionWithTheExportedPublicKeyGivesTheEngineBlock) {
    std::mt19937 rng(15);
    for (const TestKey* key : {&testKey512(), &testKey2048()}) {
        SCOPED_TRACE(key->bits);
        writeKeyFiles(*key);
        const CliResult exported = runCli({"export", "-e", "RSAkeyEC1.bin"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.out.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
        writeFile("public.pem", exported.out);

        const int b = key->bits / 8;
        std::string block(static_cast<std::size_t>(b - 1), '\0');
        for (char& c : block) c = static_cast<char>(rng());
        unsigned char* output = nullptr;
        int outLength = 0;
        ASSERT_EQ(encryptBlocks(key->bits, key->modulus.c_str(), key->publicExp.c_str(), b - 1,
                                reinterpret_cast<const unsigned char*>(block.data()), &outLength, &output),
                  0);
        const std::string engineBlock(reinterpret_cast<char*>(output), static_cast<std::size_t>(outLength));
        std::free(output);

        // OpenSSL reads and writes big-endian blocks of the modulus's full size.
        writeFile("block.be", std::string(1, '\0') + reversed(block));
        ASSERT_EQ(shell("openssl pkeyutl -encrypt -pubin -inkey public.pem -pkeyopt rsa_padding_mode:none "
                        "-in block.be -out cipher.be"),
                  0)
            << readFile("openssl.err");
        EXPECT_EQ(reversed(readFile("cipher.be")), engineBlock);
    }
}

TEST_F(CliOpenSsl, AKeyFromOpensslGenrsaImportsAndCarriesAFile) {
    for (const char* form : {"", " -traditional"}) {
        SCOPED_TRACE(form[0] ? "PKCS#1" : "PKCS#8");
        ASSERT_EQ(shell(std::string("openssl genrsa") + form + " -out genrsa.pem 1024"), 0) << readFile("openssl.err");
        const CliResult imported = runCli({"import", "genrsa.pem", "--force"});
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, "RSAkeyEC1.bin: encryption key, 1024 bits\nRSAkeyDC1.bin: decryption key, 1024 bits\n");
        EXPECT_EQ(readFile("RSAkeyEC1.bin").rfind("1024\r\n00010001\r\n", 0), 0u);

        const std::string plain = sampleBytes(777);
        writeFile("plain", plain);
        ASSERT_EQ(runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "plain.enc", "plain"}).status, 0);
        const CliResult decrypted = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "plain.enc"});
        ASSERT_EQ(decrypted.status, 0) << decrypted.err;
        EXPECT_EQ(decrypted.out, plain);

        // Exported again, it is the same key.
        ASSERT_EQ(runCli({"export", "-e", "RSAkeyEC1.bin", "-d", "RSAkeyDC1.bin", "-o", "again.pem"}).status, 0);
        ASSERT_EQ(shell("openssl rsa -in genrsa.pem -outform DER -out genrsa.der && "
                        "openssl rsa -in again.pem -outform DER -out again.der"),
                  0);
        EXPECT_EQ(readFile("again.der"), readFile("genrsa.der"));
    }
}

TEST_F(CliOpenSsl, ImportRefusesWhatIsNoUsableKey) {
    ASSERT_EQ(shell("openssl genrsa -out small.pem 768 && openssl rsa -in small.pem -pubout -out public.pem && "
                    "openssl genpkey -algorithm ED25519 -out ed.pem && "
                    "openssl genrsa -aes128 -passout pass:secret -out locked.pem 512"),
              0)
        << readFile("openssl.err");
    writeFile("garbage.pem", "hello\n");
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"small.pem", "small.pem: a 768-bit key; key files hold 512, 1024, 1536, 2048, 3072 or 4096 bits"},
        {"public.pem", "public.pem: a 768-bit key; key files hold 512, 1024, 1536, 2048, 3072 or 4096 bits"},
        {"garbage.pem", "garbage.pem: not an unencrypted private key in PEM form"},
        {"locked.pem", "locked.pem: not an unencrypted private key in PEM form"},
        {"ed.pem", "ed.pem: not an RSA key but ED25519"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CliResult result = runCli({"import", c.file});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(std::string("tessarin-cli: ") + c.reason), std::string::npos) << result.err;
        EXPECT_FALSE(fileExists("RSAkeyEC1.bin"));
        EXPECT_FALSE(fileExists("RSAkeyDC1.bin"));
    }
}

TEST_F(CliOpenSsl, ExportRefusesKeysOfDifferentPairsOrOfTheWrongKind) {
    writeKeyFiles(testKey512());
    writeKeyFiles(testKey2048(), "big.ec", "big.dc");
    struct Case {
        std::vector<std::string> keys;
        std::string message;
    };
    const Case cases[] = {
        {{"-e", "RSAkeyEC1.bin", "-d", "big.dc"}, "RSAkeyEC1.bin and big.dc: not a key pair: their key sizes differ"},
        // A private exponent never goes out as a public key.
        {{"-e", "RSAkeyDC1.bin"}, "RSAkeyDC1.bin: is a decryption key, not an encryption key"},
        {{"-e", "RSAkeyDC1.bin", "-d", "RSAkeyEC1.bin"}, "RSAkeyDC1.bin: is a decryption key, not an encryption key"},
        {{"-e", "RSAkeyEC1.bin", "-d", "RSAkeyEC1.bin"},
         "RSAkeyEC1.bin and RSAkeyEC1.bin: not a key pair: a random block does not come back through both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"export", "-o", "x.pem"};
        args.insert(args.end(), c.keys.begin(), c.keys.end());
        const CliResult result = runCliWith(args, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tessarin-cli: " + c.message + "\n");
        EXPECT_FALSE(fileExists("x.pem"));
    }
}

// A public key in each form another tool writes makes the encryption key
// file alone, which encrypts what the pair's decryption key file decrypts.
TEST_F(CliOpenSsl, APublicKeyImportsAsAnEncryptionKeyFileAlone) {
    ASSERT_EQ(shell("openssl genrsa -out pair.pem 1024 && "
                    "openssl rsa -in pair.pem -pubout -out spki.pem && "
                    "openssl rsa -in pair.pem -RSAPublicKey_out -out pkcs1.pem"),
              0)
        << readFile("openssl.err");
    ASSERT_EQ(runCli({"import", "pair.pem", "-e", "pair.ec", "-d", "pair.dc"}).status, 0);
    std::vector<std::string> forms = {"spki.pem", "pkcs1.pem"};
    if (shell("ssh-keygen -i -m PKCS8 -f spki.pem > ssh.pub") == 0) forms.push_back("ssh.pub");
    else std::printf("no ssh-keygen: the OpenSSH line is not tried\n");
    writeFile("plain", sampleBytes(300));
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        const CliResult imported = runCli({"import", form, "--force"});
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, "RSAkeyEC1.bin: encryption key, 1024 bits\n");
        EXPECT_EQ(readFile("RSAkeyEC1.bin"), readFile("pair.ec"));
        EXPECT_FALSE(fileExists("RSAkeyDC1.bin"));
        ASSERT_EQ(runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "plain.enc", "plain"}).status, 0);
        const CliResult decrypted = runCli({"decrypt", "-k", "pair.dc", "plain.enc"});
        EXPECT_EQ(decrypted.out, sampleBytes(300));
    }
    // Our own export comes back as the same key file.
    ASSERT_EQ(runCli({"export", "-e", "pair.ec", "-o", "ours.pem"}).status, 0);
    ASSERT_EQ(runCli({"import", "ours.pem", "--force", "-e", "again.ec"}).status, 0);
    EXPECT_EQ(readFile("again.ec"), readFile("pair.ec"));
    // A public key gives no decryption key file to name.
    EXPECT_EQ(runCli({"import", "spki.pem", "-d", "x.dc"}).status, 2);
}

// Keys that libcrypto reads but that cannot work: a private exponent that
// does not invert the public one, and exponents of 1, which would leave every
// block as it is. Neither key file is written.
TEST_F(CliOpenSsl, ImportRefusesAPrivateExponentThatDoesNotInvertThePublicOne) {
    const TestKey& key = testKey512();
    const BigNum n(key.modulus.c_str()), e(key.publicExp.c_str()), d(key.privateExp.c_str());
    PrivateKeyParts parts;
    ASSERT_TRUE(recoverPrivateKeyParts(n, e, d, parts));
    auto hex = [](const BigNum& x) {
        std::string text(4 * static_cast<std::size_t>(x.reTop() + 1) + 1, '\0');
        x.toHex(text.data());
        return std::string(text.c_str());
    };
    std::string alteredD = key.privateExp;
    alteredD.back() = alteredD.back() == '1' ? '3' : '1';
    const RsaPrivateHex pair{key.modulus, key.publicExp, key.privateExp, hex(parts.p), hex(parts.q),
                             hex(parts.dP), hex(parts.dQ), hex(parts.qInv)};
    RsaPrivateHex altered = pair;
    altered.d = alteredD;
    RsaPrivateHex identity = pair;
    identity.e = identity.d = identity.dP = identity.dQ = "1";
    struct Case {
        const char* name;
        RsaPrivateHex key;
        const char* reason;
    };
    const Case cases[] = {
        {"altered.pem", altered, "not a usable key: its private exponent does not invert the public one"},
        {"identity.pem", identity, "cannot be a key file: the exponent is 1, which leaves every block as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PemResult pem = privateKeyPem(c.key);
        ASSERT_TRUE(pem.pem) << pem.reason;
        writeFile(c.name, *pem.pem);
        const CliResult result = runCli({"import", c.name});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, std::string("tessarin-cli: ") + c.name + ": " + c.reason + "\n");
        EXPECT_FALSE(fileExists("RSAkeyEC1.bin"));
        EXPECT_FALSE(fileExists("RSAkeyDC1.bin"));
    }
    writeFile("pair.pem", *privateKeyPem(pair).pem);
    EXPECT_EQ(runCli({"import", "pair.pem"}).status, 0);
}

}  // namespace
