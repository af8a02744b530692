// The OpenSSH private key reader against ssh-keygen: the numbers it reads are
// the ones ssh-keygen writes in PEM form for the same key; a key with a
// passphrase, another key type and damaged files are refused with reasons.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "app/files/age/base64.h"
#include "cli/openssh_private_key.h"
#include "cli/pem_keys.h"
#include "testing/temp_dir.h"

namespace {

const std::string SshKeygen = TESSARIN_SSH_KEYGEN;

int shellIn(const TempDir& dir, const std::string& command) {
    const int status = std::system(("cd '" + dir.path().string() + "' && " + command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A key made by ssh-keygen in the folder under `name`.
std::string sshKeygenKey(const TempDir& dir, const std::string& name, const std::string& options) {
    EXPECT_EQ(shellIn(dir, SshKeygen + " -q " + options + " -C test -f " + name), 0);
    return TempDir::read(dir.file(name));
}

TEST(OpenSshKeyTest, ReadsTheNumbersSshKeygenWritesInPemForm) {
    TempDir dir;
    for (int bits : {2048, 3072}) {
        const std::string name = "key" + std::to_string(bits);
        const std::string text = sshKeygenKey(dir, name, "-t rsa -N '' -b " + std::to_string(bits));
        ASSERT_TRUE(isOpenSshPrivateKey(text));
        const ImportResult ours = readOpenSshPrivateKey(text, name);
        ASSERT_TRUE(ours.key) << ours.reason;
        // ssh-keygen rewrites the same key as PKCS#1 PEM, which libcrypto reads.
        ASSERT_EQ(shellIn(dir, SshKeygen + " -q -p -m PEM -P '' -N '' -f " + name), 0);
        const ImportResult pem = readRsaPrivateKey(TempDir::read(dir.file(name)));
        ASSERT_TRUE(pem.key) << pem.reason;
        EXPECT_EQ(ours.key->bits, bits);
        EXPECT_EQ(ours.key->bits, pem.key->bits);
        EXPECT_EQ(ours.key->modulus, pem.key->modulus);
        EXPECT_EQ(ours.key->publicExp, pem.key->publicExp);
        EXPECT_EQ(ours.key->privateExp, pem.key->privateExp);
    }
}

TEST(OpenSshKeyTest, RefusesAPassphraseWithTheCommandThatRemovesIt) {
    TempDir dir;
    const std::string text = sshKeygenKey(dir, "locked", "-t rsa -b 2048 -N secret");
    const ImportResult result = readOpenSshPrivateKey(text, "keys/locked");
    EXPECT_FALSE(result.key);
    EXPECT_EQ(result.reason,
              "the OpenSSH private key is protected by a passphrase; remove it with: ssh-keygen -p -N \"\" -f "
              "keys/locked");
}

TEST(OpenSshKeyTest, RefusesOtherKeyTypesAndDamagedFiles) {
    TempDir dir;
    EXPECT_EQ(readOpenSshPrivateKey(sshKeygenKey(dir, "ed", "-t ed25519 -N ''"), "ed").reason,
              "not an RSA key but ssh-ed25519");

    const std::string text = sshKeygenKey(dir, "rsa", "-t rsa -b 2048 -N ''");
    std::string body;
    for (std::size_t at = text.find('\n') + 1; at < text.rfind("-----END"); at = text.find('\n', at) + 1)
        body += text.substr(at, text.find('\n', at) - at);
    const std::vector<unsigned char> binary = *age::decodeBase64Padded(body);
    // Offsets inside the binary: the public blob starts after the magic (15),
    // three empty-ish strings ("none", "none", ""), and the key count.
    const std::size_t publicBlobStart = 15 + (4 + 4) + (4 + 4) + 4 + 4;
    const std::size_t sectionStart = publicBlobStart + 4 + (binary[publicBlobStart + 2] << 8 | binary[publicBlobStart + 3]);
    auto rewritten = [&](const std::function<void(std::vector<unsigned char>&)>& change) {
        std::vector<unsigned char> bytes = binary;
        change(bytes);
        return "-----BEGIN OPENSSH PRIVATE KEY-----\n" + age::encodeBase64Padded(bytes) +
               "\n-----END OPENSSH PRIVATE KEY-----\n";
    };
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"check numbers that differ", rewritten([&](auto& b) { b[sectionStart + 4] ^= 1; }),
         "a damaged OpenSSH private key (its check numbers differ)"},
        {"a public key of another modulus", rewritten([&](auto& b) { b[sectionStart - 2] ^= 2; }),
         "a damaged OpenSSH private key (its public key differs from the private one)"},
        {"a cut section", rewritten([&](auto& b) { b.resize(b.size() - 300); }),
         "a damaged OpenSSH private key (its sections)"},
        {"another magic", rewritten([](auto& b) { b[13] = '2'; }), "not an OpenSSH private key of version 1"},
        {"base64 that is cut", text.substr(0, text.size() / 2) + "\n-----END OPENSSH PRIVATE KEY-----\n",
         "not an OpenSSH private key (its base64 does not decode)"},
    };
    for (const Case& c : cases) {
        const ImportResult result = readOpenSshPrivateKey(c.text, "rsa");
        EXPECT_FALSE(result.key) << c.what;
        EXPECT_EQ(result.reason, c.reason) << c.what;
    }
    EXPECT_TRUE(readOpenSshPrivateKey(rewritten([](auto&) {}), "rsa").key);
}

}  // namespace
