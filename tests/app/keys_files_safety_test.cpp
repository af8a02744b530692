// Key files saved as a pair, to the file a link names, never over a file the
// user may not write, in step with their other names; and a zero byte in a
// loaded key line ends the key text in the box as in the engine.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/dialog/control_ids.h"
#include "app/dialog/tessarin_dlg.h"
#include "testing/fake_host.h"
#include "testing/temp_dir.h"
#include "tests/app/run_unprivileged.h"

namespace {

namespace fs = std::filesystem;

const std::string NotWritten = " は書き込めませんでした。\n";

struct KeyFilesSafety : testing::Test {
    TempDir dir;
    WorkingDirectory cwd{dir.path()};
    FakeHost host;
    CTessarinDlg dlg{host};

    void SetUp() override {
        dlg.OnInitDialog();
        host.setText(IdPublicExp, "E");
        host.setText(IdPrivateExp, "D");
        host.setText(IdEncModulus, "N");
        host.setText(IdDecModulus, "N");
        host.checked = IdKeySize512;
        dlg.m_keysMade = 1;
        dlg.SelectedKeySize();
        host.answerWhenNoneLeft = true;  // "はい" to replacing an older key file
    }
};

const std::string NewEncryptionKey = "512\r\nE\r\nN\r\n";
const std::string NewDecryptionKey = "512\r\nD\r\nN\r\n";

// A failing decryption key leaves the previous pair, not a new public key
// beside the old private key.
TEST_F(KeyFilesSafety, BothFilesAreReplacedOrNeither) {
    struct Case {
        const char* name;
        const char* encryptionName;
        const char* decryptionName;
        const char* refused;
    };
    const Case cases[] = {
        {"decryption key in a missing folder", "RSAkeyEC1.bin", "missing/dec.bin", "missing/dec.bin"},
        {"decryption key a folder", "RSAkeyEC1.bin", "folder", "folder"},
        {"both names one file", "RSAkeyEC1.bin", "./RSAkeyEC1.bin", "./RSAkeyEC1.bin"},
        {"both names one file through a link", "RSAkeyEC1.bin", "link.bin", "link.bin"},
    };
    fs::create_directory("folder");
    fs::create_symlink("RSAkeyEC1.bin", "link.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("RSAkeyEC1.bin", "old encryption key");
        host.setText(IdEncKeyFile, c.encryptionName);
        host.setText(IdDecKeyFile, c.decryptionName);
        host.messages.clear();
        dlg.OnOK();
        EXPECT_EQ(host.messages, std::vector<std::string>{std::string("ファイル ") + c.refused + NotWritten});
        EXPECT_FALSE(host.endedWith);
        EXPECT_EQ(TempDir::read("RSAkeyEC1.bin"), "old encryption key");
    }
}

TEST_F(KeyFilesSafety, ALinkedKeyFileNameSavesToTheFileItNames) {
    fs::create_directory("keys");
    dir.write("keys/enc.bin", "old");
    fs::create_symlink("keys/enc.bin", "RSAkeyEC1.bin");
    fs::create_symlink("keys/dec.bin", "RSAkeyDC1.bin");  // names a file that does not exist yet
    dlg.OnOK();
    EXPECT_EQ(host.endedWith, IdOk);
    EXPECT_EQ(TempDir::read("keys/enc.bin"), NewEncryptionKey);
    EXPECT_EQ(TempDir::read("keys/dec.bin"), NewDecryptionKey);
    EXPECT_TRUE(fs::is_symlink("RSAkeyEC1.bin"));
    EXPECT_TRUE(fs::is_symlink("RSAkeyDC1.bin"));
}

// A hard-linked key file is replaced like any other: its other name keeps
// the previous key (written in place, a failure half-way once split the pair).
TEST_F(KeyFilesSafety, AHardLinkedKeyFileIsReplacedAndItsOtherNameKeepsTheOldKey) {
    dir.write("RSAkeyDC1.bin", "old");
    fs::create_hard_link("RSAkeyDC1.bin", "backup.bin");
    dlg.OnOK();
    EXPECT_EQ(host.endedWith, IdOk);
    EXPECT_EQ(TempDir::read("RSAkeyDC1.bin"), NewDecryptionKey);
    EXPECT_EQ(TempDir::read("backup.bin"), "old");
    struct stat info {};
    ASSERT_EQ(::stat("RSAkeyDC1.bin", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_nlink, 1u);
}

TEST_F(KeyFilesSafety, AReadOnlyKeyFileIsNotReplaced) {
    dir.write("RSAkeyEC1.bin", "read-only key");
    ::chmod("RSAkeyEC1.bin", 0444);
    ::chmod(dir.path().c_str(), 0777);
    EXPECT_TRUE(runUnprivileged([&] {
        dlg.OnOK();
        return host.messages == std::vector<std::string>{"ファイル RSAkeyEC1.bin" + NotWritten} && !host.endedWith &&
               !fs::exists("RSAkeyDC1.bin");
    }));
    EXPECT_EQ(TempDir::read("RSAkeyEC1.bin"), "read-only key");
}

// A valid name of 241 to 255 bytes (at most 128 characters: Japanese ones
// take three bytes each) once could not be saved: the temporary name built
// from it passed the 255-byte limit.
TEST_F(KeyFilesSafety, TheLongestKeyFileNamesCanBeSaved) {
    std::string kanji;
    for (int i = 0; i < 85; ++i) kanji += "鍵";
    for (const std::string& name : {kanji.substr(0, 240) + "k", kanji}) {
        const std::size_t length = name.size();
        host.setText(IdDecKeyFile, name);
        host.endedWith.reset();
        dlg.OnOK();
        EXPECT_EQ(host.endedWith, IdOk) << length;
        EXPECT_EQ(TempDir::read(name), NewDecryptionKey) << length;
    }
}

// The box once showed "0001\0 0001" while the engine read exponent 1.
TEST_F(KeyFilesSafety, AZeroByteInAKeyLineEndsTheText) {
    const std::string modulus(128, 'D');
    dir.write("key.bin", std::string("512\r\n0003\0 0001\r\n", 17) + modulus + "\r\n");
    host.fileAnswers.push_back(dir.file("key.bin"));
    dlg.OnLoadEncryptionKey();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.text(IdPublicExp), "0003");
    EXPECT_EQ(host.text(IdEncModulus), modulus);
}

}  // namespace
