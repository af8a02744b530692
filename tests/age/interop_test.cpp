// Interoperation with the age program (Debian's age package): files we seal
// open with `age -d -i private.pem`, and files age makes for our key, alone
// or beside X25519 recipients from age-keygen, open with our code; binary and
// armored, at every key size the command line offers from 2048 bits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_dir.h"
#include "tests/age/age_test_support.h"

namespace {

// These are the commands that the shell lines start with. They are pasted into the commands as
// they are, without quoting.
const std::string AgeProgram = TESSARIN_AGE;
const std::string AgeKeygenProgram = TESSARIN_AGE_KEYGEN;
const std::string SshKeygenProgram = TESSARIN_SSH_KEYGEN;

// The key's PEM in the folder, owner-only as private keys are.
std::string writePrivateKey(const TempDir& dir, const AgeTestKey& key) {
    const std::string path = dir.write("private.pem", key.pem);
    ::chmod(path.c_str(), 0600);
    return path;
}

// Removes the trailing newline and spaces from a line read from a file, so it can be used as one
// argument or compared as is.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The parameter is the key size in bits.
class AgeInteropTest : public ::testing::TestWithParam<int> {};

TEST_P(AgeInteropTest, AgeOpensWhatWeSeal) {
    const AgeTestKey& key = ageTestKey(GetParam());
    TempDir dir;
    const std::string pem = writePrivateKey(dir, key);
    for (bool armored : {false, true}) {
        // The sizes are: an empty file, one short chunk, and three full chunks plus an 11-byte
        // fourth chunk.
        for (std::size_t size : {std::size_t{0}, std::size_t{1000}, 3 * age::ChunkBytes + 11}) {
            const Bytes plain = patternBytes(size);
            const std::string sealed = dir.write("sealed.age", textOf(sealBytes({key.recipient()}, plain, armored)));
            // age makes its output file only when it writes a byte.
            const std::string out = dir.file("out");
            // With size 0 age writes no file. Reading the missing path then gives an empty string,
            // which can only match if no output from an earlier loop is left behind.
            std::filesystem::remove(out);
            ASSERT_EQ(runShell(AgeProgram + " -d -i " + shellQuoted(pem) + " -o " + shellQuoted(out) + " " +
                               shellQuoted(sealed)),
                      0)
                << size << (armored ? " armored" : "");
            EXPECT_TRUE(TempDir::read(out) == textOf(plain)) << size << (armored ? " armored" : "");
        }
    }
}

TEST_P(AgeInteropTest, WeOpenWhatAgeSealsToOurSshLine) {
    const AgeTestKey& key = ageTestKey(GetParam());
    TempDir dir;
    const std::string recipients = dir.write("key.pub", key.sshLine() + "\n");
    const Bytes plain = patternBytes(age::ChunkBytes * 2 + 99);
    const std::string in = dir.write("plain", textOf(plain));
    // The armor flag is either empty or " -a", inserted right after the program name.
    for (const char* armor : {"", " -a"}) {
        const std::string sealed = dir.file("sealed.age");
        ASSERT_EQ(runShell(AgeProgram + armor + " -R " + shellQuoted(recipients) + " -o " + shellQuoted(sealed) + " " +
                           shellQuoted(in)),
                  0);
        // The ciphertext age wrote is read back as bytes and opened in memory with our identity.
        EXPECT_TRUE(openBytes(key.identity(), bytesOf(TempDir::read(sealed))) == plain) << armor;
    }
}

// The tests run at 2048, 3072 and 4096 bits.
INSTANTIATE_TEST_SUITE_P(KeySizes, AgeInteropTest, ::testing::Values(2048, 3072, 4096));

TEST(AgeInteropTest, WeOpenAFileForOurKeyAndX25519Recipients) {
    const AgeTestKey& key = ageTestKey(2048);
    TempDir dir;
    std::string command = AgeProgram + " -r " + shellQuoted(key.sshLine());
    for (const char* name : {"x1.txt", "x2.txt"}) {
        const std::string identity = dir.file(name);
        // age-keygen writes the identity to the file, and its note on stderr is discarded.
        ASSERT_EQ(runShell(AgeKeygenProgram + " -o " + shellQuoted(identity) + " 2>/dev/null"), 0);
        const std::string recipientFile = dir.file(std::string(name) + ".pub");
        // With -y, age-keygen prints the recipient of an identity file. Here that recipient goes
        // to a .pub file and is passed as a further -r argument.
        ASSERT_EQ(runShell(AgeKeygenProgram + " -y -o " + shellQuoted(recipientFile) + " " + shellQuoted(identity)), 0);
        command += " -r " + shellQuoted(trimmed(TempDir::read(recipientFile)));
    }
    const Bytes plain = patternBytes(5000);
    const std::string in = dir.write("plain", textOf(plain));
    const std::string sealed = dir.file("sealed.age");
    ASSERT_EQ(runShell(command + " -o " + shellQuoted(sealed) + " " + shellQuoted(in)), 0);
    const Bytes file = bytesOf(TempDir::read(sealed));
    // Every stanza line starts with "->", and '>' appears nowhere else in the header before "---",
    // so three '>' means three stanzas: ours and the two X25519 ones.
    EXPECT_EQ(std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(textOf(file).find("---")), '>'), 3);
    EXPECT_TRUE(openBytes(key.identity(), file) == plain);
    // The X25519 identities open the same file.
    const std::string out = dir.file("out");
    // Decrypting with the second X25519 identity shows that the same file also opens for the other
    // recipients.
    ASSERT_EQ(runShell(AgeProgram + " -d -i " + shellQuoted(dir.file("x2.txt")) + " -o " + shellQuoted(out) + " " +
                       shellQuoted(sealed)),
              0);
    EXPECT_TRUE(TempDir::read(out) == textOf(plain));
}

TEST(AgeInteropTest, OurSshLineIsTheOneSshKeygenDerives) {
    const AgeTestKey& key = ageTestKey(2048);
    TempDir dir;
    const std::string pem = writePrivateKey(dir, key);
    const std::string derived = dir.file("derived.pub");
    ASSERT_EQ(runShell(SshKeygenProgram + " -y -f " + shellQuoted(pem) + " > " + shellQuoted(derived)), 0);
    const std::string line = trimmed(TempDir::read(derived));
    // Both lines are cut down to the key type and base64 blob. "ssh-rsa " is 8 characters, so the
    // search finds the space after the blob in the derived line. Our line is cut before its last
    // space.
    EXPECT_EQ(line.substr(0, line.find(' ', 8)), key.sshLine().substr(0, key.sshLine().rfind(' ')));
    // Parsing the derived line must give the same modulus and exponent as the test key. If parsing
    // fails, reason says why.
    const age::SshKeyLine parsed = age::parseSshRsaLine(line);
    ASSERT_TRUE(parsed.key) << parsed.reason;
    EXPECT_TRUE(parsed.key->modulus == key.publicKey.modulus);
    EXPECT_TRUE(parsed.key->exponent == key.publicKey.exponent);
}

}  // namespace
