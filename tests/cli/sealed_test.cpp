// Sealed (age) files on the command line: round trips with key files, PEM
// and OpenSSH keys; the age program opening our files and ours opening its
// files, binary and armored (also through a pipe), with an ssh-keygen key of
// 3072 bits both ways; and every defect of a sealed file refused with its
// message, exit 1 and no output file.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/cli/cli_fixture.h"

namespace {

const std::string Age = TESSARIN_AGE;
const std::string AgeKeygen = TESSARIN_AGE_KEYGEN;
const std::string SealedSshKeygen = TESSARIN_SSH_KEYGEN;

class CliSealed : public CliTest {
protected:
    static int shell(const std::string& command) {
        const int status = std::system((command + " 2>shell.err").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }
};

constexpr std::size_t Chunk = 64 * 1024;

TEST_F(CliSealed, SealsAndOpensWithKeyFilesPemAndArmor) {
    writeKeyFiles(testKey2048());
    writeFile("plain", sampleBytes(2 * Chunk + 5));
    for (const char* armor : {"--age", "-a"}) {
        SCOPED_TRACE(armor);
        const CliResult sealed = runCli({"encrypt", armor, "-k", "RSAkeyEC1.bin", "-o", "sealed.age", "plain"});
        ASSERT_EQ(sealed.status, 0) << sealed.err;
        const std::string file = readFile("sealed.age");
        EXPECT_EQ(file.rfind(std::string(armor) == "-a" ? "-----BEGIN AGE ENCRYPTED FILE-----\n"
                                                        : "age-encryption.org/v1\n-> ssh-rsa ",
                             0),
                  0u);
        const CliResult opened = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "-o", "back", "sealed.age"});
        ASSERT_EQ(opened.status, 0) << opened.err;
        EXPECT_TRUE(readFile("back") == readFile("plain"));
    }
    // The exported PEM private key opens it too; blocks still decrypt with the key file.
    ASSERT_EQ(runCli({"export", "-e", "RSAkeyEC1.bin", "-d", "RSAkeyDC1.bin", "-o", "private.pem"}).status, 0);
    const CliResult withPem = runCli({"decrypt", "-k", "private.pem", "-o", "back2", "sealed.age"});
    ASSERT_EQ(withPem.status, 0) << withPem.err;
    EXPECT_TRUE(readFile("back2") == readFile("plain"));
    ASSERT_EQ(runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "blocks.enc", "plain"}).status, 0);
    const CliResult blocks = runCli({"decrypt", "-k", "private.pem", "-o", "back3", "blocks.enc"});
    ASSERT_EQ(blocks.status, 0) << blocks.err;
    EXPECT_TRUE(readFile("back3") == readFile("plain"));
}

TEST_F(CliSealed, RefusesSmallKeysAndNamesTheRecipientsOptions) {
    writeKeyFiles(testKey512());
    writeFile("plain", "x");
    const CliResult small = runCli({"encrypt", "--age", "-k", "RSAkeyEC1.bin", "-o", "out", "plain"});
    EXPECT_EQ(small.status, 1);
    EXPECT_EQ(small.err, "tessarin-cli: RSAkeyEC1.bin: a 512-bit key; sealed files need RSA keys of 2048 bits or more\n");
    EXPECT_FALSE(exists("out"));
    const CliResult none = runCli({"encrypt", "--age", "-o", "out", "plain"});
    EXPECT_EQ(none.status, 2);
    writeFile("recipients", "# a comment\n\nssh-rsa AAAA\n");
    const CliResult badLine = runCli({"encrypt", "-R", "recipients", "-o", "out", "plain"});
    EXPECT_EQ(badLine.status, 1);
    EXPECT_EQ(badLine.err, "tessarin-cli: recipients: line 3: the ssh-rsa key's data is not an RSA public key\n");
}

TEST_F(CliSealed, AgeOpensOurFilesAndWeOpenAgesForAnSshKeygenKey) {
    writeKeyFiles(testKey2048());
    writeFile("plain", sampleBytes(Chunk + 77));
    // Ours to age, with the exported PEM key.
    ASSERT_EQ(runCli({"export", "-e", "RSAkeyEC1.bin", "-d", "RSAkeyDC1.bin", "-o", "private.pem"}).status, 0);
    ASSERT_EQ(runCli({"encrypt", "-a", "-k", "RSAkeyEC1.bin", "-o", "ours.age", "plain"}).status, 0);
    ASSERT_EQ(shell(Age + " -d -i private.pem -o fromours ours.age"), 0) << readFile("shell.err");
    EXPECT_TRUE(readFile("fromours") == readFile("plain"));
    // age's to ours, for our export --ssh line beside an X25519 recipient.
    const CliResult line = runCli({"export", "--ssh", "-e", "RSAkeyEC1.bin", "-o", "key.pub"});
    ASSERT_EQ(line.status, 0) << line.err;
    EXPECT_EQ(readFile("key.pub").rfind("ssh-rsa AAAA", 0), 0u);
    EXPECT_EQ(readFile("key.pub").substr(readFile("key.pub").size() - 10), " tessarin\n");
    ASSERT_EQ(shell(AgeKeygen + " -o x25519.txt"), 0);
    ASSERT_EQ(shell(Age + " -R key.pub -r $(" + AgeKeygen + " -y x25519.txt) -o theirs.age plain"), 0)
        << readFile("shell.err");
    const CliResult opened = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "-o", "fromtheirs", "theirs.age"});
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_TRUE(readFile("fromtheirs") == readFile("plain"));
    // age's armor straight into our standard input.
    ASSERT_EQ(shell(Age + " -a -R key.pub plain | " + TESSARIN_CLI + " decrypt -k RSAkeyDC1.bin -o frompipe -"), 0)
        << readFile("shell.err");
    EXPECT_TRUE(readFile("frompipe") == readFile("plain"));

    // A 3072-bit ssh-keygen key: imported into key files, and used as it is.
    ASSERT_EQ(shell(SealedSshKeygen + " -q -t rsa -b 3072 -N '' -C test -f id"), 0);
    const CliResult imported = runCli({"import", "id", "-e", "ec3072", "-d", "dc3072"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(readFile("ec3072").rfind("3072\r\n", 0), 0u);
    ASSERT_EQ(runCli({"encrypt", "--age", "-k", "ec3072", "-o", "to3072.age", "plain"}).status, 0);
    ASSERT_EQ(shell(Age + " -d -i id -o from3072 to3072.age"), 0) << readFile("shell.err");
    EXPECT_TRUE(readFile("from3072") == readFile("plain"));
    ASSERT_EQ(shell(Age + " -R id.pub -o age3072.age plain"), 0);
    for (const char* key : {"id", "dc3072"}) {
        const CliResult back = runCli({"decrypt", "-k", key, "-o", "back3072", "age3072.age"});
        ASSERT_EQ(back.status, 0) << key << ": " << back.err;
        EXPECT_TRUE(readFile("back3072") == readFile("plain"));
    }
}

TEST_F(CliSealed, EachDefectHasItsMessageExitOneAndNoOutput) {
    writeKeyFiles(testKey2048());
    writeFile("plain", sampleBytes(3 * Chunk));
    ASSERT_EQ(runCli({"encrypt", "--age", "-k", "RSAkeyEC1.bin", "-o", "base.age", "plain"}).status, 0);
    const std::string base = readFile("base.age");
    const std::size_t headerEnd = base.find('\n', base.find("\n---") + 1) + 1;
    const std::size_t payload = headerEnd + 16;
    auto chunkAt = [&](std::size_t number) { return payload + (number - 1) * (Chunk + 16); };
    const std::size_t bodyAt = base.find('\n', base.find("-> ssh-rsa")) + 10;
    const std::size_t tagAt = base.find("-> ssh-rsa") + 11;
    const std::size_t macAt = base.find("\n--- ") + 5;
    auto changed = [&](std::size_t at, char to) {
        std::string file = base;
        file[at] = file[at] == to ? static_cast<char>(to + 1) : to;
        return file;
    };
    auto flipped = [&](std::size_t at) {
        std::string file = base;
        file[at] ^= 1;
        return file;
    };
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"a changed stanza", changed(bodyAt, 'A'), "the stanza for this key was changed"},
        {"a wrong tag", changed(tagAt, 'A'), "no key matches this file"},
        {"bad base64", changed(bodyAt, '*'), "malformed header: a stanza body line with a character outside base64"},
        {"a changed MAC", changed(macAt, 'A'), "the header was changed (MAC)"},
        {"a flipped bit in the first chunk", flipped(chunkAt(1) + 3), "damaged at chunk 1"},
        {"a flipped bit in the middle chunk", flipped(chunkAt(2) + 3), "damaged at chunk 2"},
        {"a flipped bit in the last chunk", flipped(chunkAt(3) + 3), "damaged at chunk 3"},
        {"cut at a chunk boundary", base.substr(0, chunkAt(3)), "truncated"},
        {"cut inside a chunk", base.substr(0, chunkAt(3) + 100), "damaged at chunk 3, or truncated inside it"},
        {"an extra chunk", base + base.substr(chunkAt(1), Chunk + 16), "data after the end"},
        {"trailing bytes", base + "x", "data after the end"},
        {"nothing after the nonce", base.substr(0, payload), "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("damaged.age", c.file);
        const CliResult result = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "-o", "out", "damaged.age"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tessarin-cli: damaged.age: " + c.message + "\n");
        EXPECT_FALSE(exists("out"));
    }
    // To standard output, the chunks before the damage are released, and no more.
    writeFile("damaged.age", flipped(chunkAt(3) + 3));
    const CliResult partly = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "damaged.age"});
    EXPECT_EQ(partly.status, 1);
    EXPECT_TRUE(partly.out == readFile("plain").substr(0, 2 * Chunk));
}

}  // namespace
