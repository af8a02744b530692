// The command line itself: help, version, usage errors, keygen and check.

#include <sys/stat.h>

#include "testing/gmp_keys.h"
#include "tests/cli/cli_fixture.h"

namespace {

using CliCommands = CliTest;

// Each command's --help must exit 0 with nothing on standard error, and must print its usage line
// and the exit-status text.
TEST_F(CliCommands, HelpOnEveryCommandAndTheVersion) {
    for (const char* command : {"keygen", "encrypt", "decrypt", "check", "export", "import"}) {
        SCOPED_TRACE(command);
        const CliResult result = runCli({command, "--help"});
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find(std::string("Usage: tessarin-cli ") + command), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("Exit status: 0 on success, 1"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
    const CliResult help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("keygen"), std::string::npos);
    const CliResult version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tessarin-cli ", 0), 0u) << version.out;
}

TEST_F(CliCommands, UsageErrorsExitWithTwoAndPointToHelp) {
    // Real key files and an input file exist, so each case fails on its arguments and not on a
    // missing file.
    writeKeyFiles(testKey512());
    writeFile("a", "x");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // "a" and "./a" count as two inputs with the same name. Long options also accept the
    // "--bits=512" form.
    const Case cases[] = {
        {{}, "tessarin-cli: no command given"},
        {{"frobnicate"}, "tessarin-cli: unknown command frobnicate"},
        {{"keygen"}, "tessarin-cli keygen: --bits is required"},
        {{"keygen", "--bits", "8192"}, "key size 8192 is not 512, 1024, 1536, 2048, 3072 or 4096"},
        {{"keygen", "--bits=512", "-e", "same", "-d", "same"}, "need two different files"},
        {{"keygen", "--bits"}, "option --bits needs an argument"},
        {{"encrypt", "a"}, "tessarin-cli encrypt: a key file is required: -k KEYFILE"},
        {{"encrypt", "-k", "RSAkeyEC1.bin", "a", "RSAkeyDC1.bin"}, "several files need a folder: -o DIR"},
        {{"encrypt", "-k", "RSAkeyEC1.bin", "-o", "out", "-", "a"}, "standard input can only be read alone"},
        {{"encrypt", "-k", "RSAkeyEC1.bin", "-o", "out", "a", "./a"}, "two inputs named a"},
        {{"decrypt", "--bogus"}, "tessarin-cli decrypt: unknown option --bogus"},
        {{"decrypt", "-x"}, "unknown option -x"},
        {{"check"}, "tessarin-cli check: no key file given"},
        {{"export"}, "the encryption key file is required"},
        {{"import"}, "tessarin-cli import: one key file to import is needed"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const CliResult result = runCliWith(c.args, "");
        // A usage error exits with 2, points to --help on standard error, and prints nothing on
        // standard output.
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("--help'."), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(fileExists("out")) << "a usage error does nothing";
}

TEST_F(CliCommands, KeygenWritesKeyFilesTheDialogLoadsAndCheckAccepts) {
    const CliResult made = runCli({"keygen", "--bits", "512"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "RSAkeyEC1.bin: encryption key, 512 bits\nRSAkeyDC1.bin: decryption key, 512 bits\n");
    struct stat info {};
    ASSERT_EQ(stat("RSAkeyDC1.bin", &info), 0);
    // Only permission bits are compared: the decryption key file must be readable and writable by
    // its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string encryptionKey = readFile("RSAkeyEC1.bin");
    EXPECT_EQ(encryptionKey.rfind("512\r\n00010001\r\n", 0), 0u);
    // "512", the exponent "00010001" and 128 hex characters of modulus (512 / 4), each followed by
    // CRLF: 3 + 2 + 8 + 2 + 128 + 2 = 145 bytes.
    EXPECT_EQ(encryptionKey.size(), 3 + 2 + 8 + 2 + 128 + 2);
    host.fileAnswers.push_back(dir.file("RSAkeyEC1.bin"));
    // The dialog loads the file the command line wrote, so both sides share one file format.
    dlg.OnLoadEncryptionKey();
    EXPECT_EQ(host.texts[IdPublicExp], "00010001");
    EXPECT_EQ(host.texts[IdEncModulus].size(), 128u);
    EXPECT_EQ(host.checked, IdKeySize512);

    const CliResult checked = runCli({"check", "RSAkeyEC1.bin", "RSAkeyDC1.bin"});
    EXPECT_EQ(checked.status, 0) << checked.err;
    // check describes each file in argument order and then confirms the pair.
    EXPECT_EQ(checked.out, "RSAkeyEC1.bin: encryption key, 512 bits, public exponent 00010001\n"
                           "RSAkeyDC1.bin: decryption key, 512 bits\n"
                           "RSAkeyEC1.bin and RSAkeyDC1.bin: a key pair\n");
}

TEST_F(CliCommands, KeygenLeavesExistingKeyFilesAloneUnlessForced) {
    writeFile("RSAkeyDC1.bin", "precious");
    // One existing key file is enough to refuse. The other key file is not written either, so no
    // half-replaced pair is left.
    const CliResult refused = runCli({"keygen", "-b", "512"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tessarin-cli: RSAkeyDC1.bin: already exists (--force replaces it)\n");
    EXPECT_EQ(readFile("RSAkeyDC1.bin"), "precious");
    EXPECT_FALSE(fileExists("RSAkeyEC1.bin"));

    // --force replaces the existing decryption key file, and -e renames only the encryption key
    // file.
    const CliResult forced = runCli({"keygen", "-b", "512", "--force", "-e", "mine.ec"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readFile("RSAkeyDC1.bin").rfind("512\r\n", 0), 0u);
    EXPECT_TRUE(fileExists("mine.ec"));
}

TEST_F(CliCommands, KeygenIntoAMissingFolderWritesNeitherFile) {
    // The decryption path cannot be opened, so the encryption key file, whose folder exists, must
    // not be written either.
    const CliResult result = runCli({"keygen", "-b", "512", "-d", "missing/RSAkeyDC1.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tessarin-cli: missing/RSAkeyDC1.bin: No such file or directory\n");
    EXPECT_FALSE(fileExists("RSAkeyEC1.bin"));
}

TEST_F(CliCommands, CheckRefusesBrokenKeyFilesWithTheReason) {
    const TestKey& key = testKey512();
    // Setting the last hex character to 0 makes the modulus even.
    const std::string evenModulus = key.modulus.substr(0, 127) + "0";
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"size", keyFileBytes("8192", key.publicExp, key.modulus),
         "line 1 is not a key size of 512, 1024, 1536, 2048, 3072 or 4096 bits"},
        {"empty", "", "line 1 is not a key size of 512, 1024, 1536, 2048, 3072 or 4096 bits"},
        {"nothex", keyFileBytes("512", "0001G001", key.modulus), "line 2 (exponent) is not hexadecimal"},
        {"signed", keyFileBytes("512", key.publicExp, "-" + key.modulus.substr(1)),
         "line 3 (modulus) is not hexadecimal"},
        {"nomodulus", "512\r\n00010001\r\n", "line 3 holds no modulus"},
        {"long", keyFileBytes("512", key.publicExp, "00" + key.modulus),
         "line 3 (modulus) is longer than 128 characters"},
        {"larger", keyFileBytes("512", key.publicExp, key.modulus + "01"),
         "the modulus has 520 bits, too many for a 512-bit key"},
        {"even", keyFileBytes("512", key.publicExp, evenModulus), "the modulus is even"},
        {"short", keyFileBytes("512", key.publicExp, key.modulus.substr(4)), "the modulus has 494 bits, too few for a 512-bit key"},
        {"zero", keyFileBytes("512", "0000", key.modulus), "the exponent is zero"},
        {"one", keyFileBytes("512", "0001", key.modulus), "the exponent is 1, which leaves every block as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, c.bytes);
        const CliResult result = runCli({"check", c.name});
        EXPECT_EQ(result.status, 1);
        // Every rejection names the file and gives the reason after "tessarin-cli: ", with exit
        // status 1.
        EXPECT_EQ(result.err, std::string("tessarin-cli: ") + c.name + ": " + c.reason + "\n");
    }
    const CliResult missing = runCli({"check", "nothing.bin"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tessarin-cli: nothing.bin: No such file or directory\n");
    const CliResult folder = runCli({"check", "."});
    EXPECT_EQ(folder.err, "tessarin-cli: .: Is a directory\n");
}

TEST_F(CliCommands, CheckTellsKeysOfDifferentPairsApart) {
    writeKeyFiles(testKey512());
    writeKeyFiles(testKey2048(), "big.ec", "big.dc");
    const TestKey& key = testKey512();
    // The right modulus with a private exponent off by two.
    std::string wrongExponent = key.privateExp;
    // The last hex character switches between 1 and 3, so the modulus stays right and only the
    // private exponent differs.
    wrongExponent.back() = wrongExponent.back() == '1' ? '3' : '1';
    writeFile("wrong.dc", keyFileBytes("512", wrongExponent, key.modulus));
    struct Case {
        const char* encryption;
        const char* decryption;
        const char* reason;
    };
    const Case cases[] = {
        {"RSAkeyEC1.bin", "big.dc", "their key sizes differ"},
        {"RSAkeyEC1.bin", "wrong.dc", "a random block does not come back through both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decryption);
        const CliResult result = runCli({"check", c.encryption, c.decryption});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, std::string("tessarin-cli: ") + c.encryption + " and " + c.decryption +
                                  ": not a key pair: " + c.reason + "\n");
    }
    // A matching pair of the other size still passes.
    EXPECT_EQ(runCli({"check", "big.ec", "big.dc"}).status, 0);
}

// The key's role comes from the command, never from its exponent's length:
// a pair whose public exponent is longer than half the modulus encrypts and
// decrypts, and check finds the pair whichever file is named first.
TEST_F(CliCommands, CheckFindsAPairEitherWayRoundAndALongPublicExponentWorks) {
    const GmpKeyPair& base = sharedGmpKeyPair(1024, 7);
    // lambda = lcm(p - 1, q - 1). An odd 600-bit e is drawn until it has an inverse d modulo
    // lambda (mpz_invert returns 0 when there is none) and that d also has more than 600 bits.
    // Both exponents are then longer than half of the 1024-bit modulus.
    mpz_class lambda, pMinus1 = base.p - 1, qMinus1 = base.q - 1, e, d;
    mpz_lcm(lambda.get_mpz_t(), pMinus1.get_mpz_t(), qMinus1.get_mpz_t());
    std::mt19937_64 rng(7);
    do e = randomTopTwoBits(rng, 600) | 1;
    while (mpz_invert(d.get_mpz_t(), e.get_mpz_t(), lambda.get_mpz_t()) == 0 ||
           mpz_sizeinbase(d.get_mpz_t(), 2) <= 600);
    writeFile("long.ec", keyFileBytes("1024", hexOf(e), base.modulusHex()));
    writeFile("long.dc", keyFileBytes("1024", hexOf(d), base.modulusHex()));

    const std::string encryptionLine = "long.ec: encryption key, 1024 bits, public exponent " + hexOf(e) + "\n";
    const std::string decryptionLine = "long.dc: decryption key, 1024 bits\n";
    const CliResult given = runCli({"check", "long.ec", "long.dc"});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(given.out, encryptionLine + decryptionLine + "long.ec and long.dc: a key pair\n");
    // With the files named in the other order, the output follows that order and still reports a
    // key pair.
    const CliResult reversed = runCli({"check", "long.dc", "long.ec"});
    EXPECT_EQ(reversed.status, 0) << reversed.err;
    EXPECT_EQ(reversed.out, decryptionLine + encryptionLine + "long.dc and long.ec: a key pair\n");

    writeFile("plain", sampleBytes(1000));
    const CliResult encrypted = runCli({"encrypt", "-k", "long.ec", "-o", "plain.enc", "plain"});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    // Without -o, decrypt writes to standard output, where the original 1000 bytes must appear.
    const CliResult decrypted = runCli({"decrypt", "-k", "long.dc", "plain.enc"});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, sampleBytes(1000));
}

// Whatever a command prints must reach standard output: when the writes fail
// the command fails, with the reason.
TEST_F(CliCommands, AFailingStandardOutputFailsEveryCommand) {
    writeKeyFiles(testKey512());
    writeFile("plain", "text");
    const std::vector<std::vector<std::string>> commands = {
        {"check", "RSAkeyEC1.bin", "RSAkeyDC1.bin"},
        {"check", "--help"},
        {"--version"},
        {"export", "-e", "RSAkeyEC1.bin"},
        {"encrypt", "-k", "RSAkeyEC1.bin", "plain"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args.front() + " " + args.back());
        // /dev/full makes every write fail with "No space left on device", so each command must
        // exit 1 and give that reason. This includes help, the version, and encrypt writing to
        // standard output.
        const CliResult result = runCliWith(args, "", "/dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("standard output: No space left on device"), std::string::npos) << result.err;
    }
}

}  // namespace
