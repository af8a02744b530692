// The command line and the window's dialog logic on the same files: each
// decrypts what the other encrypted, and their ciphertexts are the same bytes.

#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace {

using CliAndDialog = CliTest;

TEST_F(CliAndDialog, CiphertextsAreByteIdenticalAndDecryptEitherWay) {
    struct Case {
        const TestKey& key;
        std::size_t size;
    };
    const Case cases[] = {
        {testKey512(), 0}, {testKey512(), 59}, {testKey512(), 60}, {testKey512(), 5000},
        {testKey2048(), 251}, {testKey2048(), 252}, {testKey2048(), 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key.bits) + " bits, " + std::to_string(c.size) + " bytes");
        writeKeyFiles(c.key);
        useKey(c.key);
        const std::string plain = sampleBytes(c.size);
        writeFile("plane.txt", plain);

        dlg.OnEncryptFileQuiet();
        const CliResult encrypted = runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "cli.enc", "plane.txt"});
        ASSERT_EQ(encrypted.status, 0) << encrypted.err;
        EXPECT_EQ(readFile("cli.enc"), readFile("encrypt.enc"));

        // The dialog decrypts the command line's file ...
        dlg.m_cipherFile = "cli.enc";
        dlg.OnDecryptFileQuiet();
        EXPECT_EQ(readFile("decrypt.txt"), plain);
        // ... and the command line the dialog's.
        const CliResult decrypted = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "encrypt.enc"});
        ASSERT_EQ(decrypted.status, 0) << decrypted.err;
        EXPECT_EQ(decrypted.out, plain);
    }
}

TEST_F(CliAndDialog, AFolderOfFilesMatchesTheAttachedFileBatch) {
    const TestKey& key = testKey512();
    writeKeyFiles(key);
    useKey(key);
    std::filesystem::create_directory("Encrypted");
    std::filesystem::create_directory("Decrypted");
    const std::vector<std::string> names = {"a.txt", "b.bin", "c"};
    std::vector<std::string> args = {"encrypt", "-k", "RSAkeyEC1.bin", "-o", "cli"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        writeFile(names[i], sampleBytes(70 * i + 1));
        host.list.push_back(names[i]);
        args.push_back(names[i]);
    }
    dlg.OnEncryptAttached();
    const CliResult encrypted = runCliWith(args, "");
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    for (const std::string& name : names) EXPECT_EQ(readFile("cli/" + name), readFile("Encrypted/" + name)) << name;

    host.list.clear();
    for (const std::string& name : names) host.list.push_back("cli/" + name);
    dlg.OnDecryptAttached();
    for (const std::string& name : names) EXPECT_EQ(readFile("Decrypted/" + name), readFile(name)) << name;
}

TEST_F(CliAndDialog, KeysMadeAndSavedByTheDialogWorkOnTheCommandLine) {
    host.checked = IdKeySize512;
    dlg.OnKeySize512();
    dlg.OnMakeKeys();
    host.texts[IdEncKeyFile] = "dialog.ec";
    host.texts[IdDecKeyFile] = "dialog.dc";
    dlg.OnOK();
    ASSERT_TRUE(host.endedWith.has_value());

    const CliResult checked = runCli({"check", "dialog.ec", "dialog.dc"});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("dialog.ec and dialog.dc: a key pair"), std::string::npos) << checked.out;
    writeFile("plain", "made in the window");
    ASSERT_EQ(runCli({"encrypt", "-k", "dialog.ec", "-o", "plain.enc", "plain"}).status, 0);
    EXPECT_EQ(runCli({"decrypt", "-k", "dialog.dc", "plain.enc"}).out, "made in the window");
}

}  // namespace
