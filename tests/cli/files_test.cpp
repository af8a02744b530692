// encrypt and decrypt on files, folders, standard input and output, and the
// refusals that keep inputs and keys safe.

#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace {

using CliFiles = CliTest;

TEST_F(CliFiles, OneFileThereAndBackWithTheOracleCiphertext) {
    const TestKey& key = testKey512();
    writeKeyFiles(key);
    const std::string plain = sampleBytes(1000);
    writeFile("plain.bin", plain);

    const CliResult encrypted = runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "plain.enc", "plain.bin"});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_EQ(encrypted.out, "");
    EXPECT_EQ(encrypted.err, "") << "no progress line when standard error is no terminal";
    EXPECT_EQ(readFile("plain.enc"), expectedCiphertext(plain, key));

    const CliResult decrypted = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "-o", "back.bin", "plain.enc"});
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(readFile("back.bin"), plain);
}

TEST_F(CliFiles, StandardInputAndOutput) {
    const TestKey& key = testKey512();
    writeKeyFiles(key);
    const CliResult encrypted = runCli({"encrypt", "-k", "RSAkeyEC1.bin"}, "from a pipe");
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_EQ(encrypted.out, expectedCiphertext("from a pipe", key));

    const CliResult decrypted = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "-o", "-", "-"}, encrypted.out);
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, "from a pipe");

    const CliResult empty = runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-", "-o", "empty.enc"}, "");
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(readFile("empty.enc"), expectedCiphertext("", key));
}

TEST_F(CliFiles, SeveralFilesIntoAFolderCreatedWhenMissing) {
    const TestKey& key = testKey2048();
    writeKeyFiles(key);
    std::filesystem::create_directory("in");
    struct File {
        std::string input, name;
    };
    const File files[] = {{"in/one.txt", "one.txt"}, {"two.bin", "two.bin"}, {"in/three", "three"}};
    std::vector<std::string> encrypt = {"encrypt", "-k", "RSAkeyEC1.bin", "-o", "out/Encrypted"};
    std::vector<std::string> decrypt = {"decrypt", "-k", "RSAkeyDC1.bin", "-o", "Decrypted"};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        writeFile(files[i].input, sampleBytes(100 + 300 * i));
        encrypt.push_back(files[i].input);
        decrypt.push_back("out/Encrypted/" + files[i].name);
    }

    const CliResult encrypted = runCliWith(encrypt, "");
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    for (const File& file : files)
        EXPECT_EQ(readFile("out/Encrypted/" + file.name), expectedCiphertext(readFile(file.input), key)) << file.name;
    const CliResult decrypted = runCliWith(decrypt, "");
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    for (const File& file : files) EXPECT_EQ(readFile("Decrypted/" + file.name), readFile(file.input)) << file.name;

    // One file into an existing folder keeps its name too.
    const CliResult intoFolder = runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "Decrypted", "in/one.txt"});
    EXPECT_EQ(intoFolder.status, 0) << intoFolder.err;
    EXPECT_EQ(readFile("Decrypted/one.txt"), expectedCiphertext(readFile("in/one.txt"), key));
}

TEST_F(CliFiles, AFailingFileStopsOnlyItselfAndTheStatusSaysSo) {
    writeKeyFiles(testKey512());
    writeFile("good", "fine");
    const CliResult result = runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "out", "missing.txt", "good"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tessarin-cli: missing.txt: No such file or directory\n");
    EXPECT_FALSE(fileExists("out/missing.txt"));
    EXPECT_EQ(readFile("out/good"), expectedCiphertext("fine", testKey512()));
}

TEST_F(CliFiles, RefusalsNameTheFileAndTheReasonAndWriteNothing) {
    const TestKey& key = testKey512();
    writeKeyFiles(key);
    writeKeyFiles(testKey2048(), "big.ec", "big.dc");
    writeFile("even.ec", keyFileBytes("512", "00010000", key.modulus));
    writeFile("plain", "text");
    writeFile("odd.enc", std::string(100, 'x'));
    writeFile("high.enc", std::string(64, '\xFF'));
    ASSERT_EQ(runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "plain.enc", "plain"}).status, 0);
    // A block below the modulus that decrypts to an announced size far too large.
    writeFile("forged.enc", std::string(63, '\0') + std::string(1, '\x01'));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"encrypt", "-k", "RSAkeyEC1.bin", "-o", "x", "nothing"}, "nothing: No such file or directory"},
        {{"encrypt", "-k", "nokey", "-o", "x", "plain"}, "nokey: No such file or directory"},
        {{"encrypt", "-k", "nokey", "-o", "x", "plain", "odd.enc"}, "nokey: No such file or directory"},
        {{"encrypt", "-k", "even.ec", "-o", "x", "plain"},
         "even.ec: the public exponent is even: no private exponent inverts it"},
        {{"encrypt", "-k", "RSAkeyEC1.bin", "-o", "x", "."}, ".: Is a directory"},
        {{"encrypt", "-k", "RSAkeyEC1.bin", "-o", "plain", "plain"}, "plain: is also an input; not replaced"},
        {{"encrypt", "-k", "RSAkeyEC1.bin", "-o", "RSAkeyEC1.bin", "plain"}, "RSAkeyEC1.bin: is also an input; not replaced"},
        {{"encrypt", "-k", "RSAkeyEC1.bin", "-o", "plain/x", "RSAkeyDC1.bin"}, "plain/x: Not a directory"},
        {{"decrypt", "-k", "RSAkeyDC1.bin", "-o", "x", "odd.enc"},
         "odd.enc: not a ciphertext of a 512-bit key: 100 bytes are not whole 64-byte blocks"},
        {{"decrypt", "-k", "RSAkeyDC1.bin", "-o", "x", "high.enc"},
         "high.enc: wrong key or not a ciphertext: block 1 is not below the modulus"},
        {{"decrypt", "-k", "big.dc", "-o", "x", "plain.enc"}, "plain.enc: not a ciphertext of a 2048-bit key"},
        {{"decrypt", "-k", "RSAkeyDC1.bin", "-o", "x", "forged.enc"}, "forged.enc: wrong key or not a ciphertext: "},
        {{"decrypt", "-k", "RSAkeyDC1.bin", "-o", "x", "-"}, "standard input: empty, not a ciphertext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult result = runCliWith(c.args, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("tessarin-cli: " + c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fileExists("x")) << "neither an output nor its folder";
    }
    EXPECT_EQ(readFile("plain"), "text");
}

TEST_F(CliFiles, AFailedWriteIsReportedNeverDone) {
    writeKeyFiles(testKey512());
    writeFile("plain", "text");
    const CliResult toDevice = runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "/dev/full", "plain"});
    EXPECT_EQ(toDevice.status, 1);
    EXPECT_EQ(toDevice.err, "tessarin-cli: /dev/full: No space left on device\n");
    const CliResult toOutput = runCliWith({"encrypt", "-k", "RSAkeyEC1.bin", "plain"}, "", "/dev/full");
    EXPECT_EQ(toOutput.status, 1);
    EXPECT_EQ(toOutput.err, "tessarin-cli: standard output: No space left on device\n");
}

TEST_F(CliFiles, DecryptionWithAnotherKeyOfTheSameSizeIsRefused) {
    const TestKey& key = testKey512();
    writeKeyFiles(key);
    writeFile("plain", sampleBytes(500));
    ASSERT_EQ(runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "plain.enc", "plain"}).status, 0);
    // The public exponent decrypts nothing that the public exponent made.
    const CliResult result = runCli({"decrypt", "-k", "RSAkeyEC1.bin", "-o", "back", "plain.enc"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("plain.enc: wrong key or not a ciphertext"), std::string::npos) << result.err;
    EXPECT_FALSE(fileExists("back"));
}

}  // namespace
