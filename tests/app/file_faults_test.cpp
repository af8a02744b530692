// File-system faults met by the file handlers and the key loader: missing
// folders and folders in place of files, a FIFO that nobody writes, and files
// that shrink or grow between the size the handler takes and its read. Each
// ends in its report, without blocking the window, and no input file loses a
// byte.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "app/dialog/strings.h"
#include "tests/support/file_dialog_fixture.h"

namespace {

namespace fs = std::filesystem;

class FileFaults : public FileDialogTest {
protected:
    const TestKey& key = testKey512();

    FileFaults() {
        useKey(key);
        dlg.m_encKeyLoaded = dlg.m_decKeyLoaded = 1;
        fs::create_directory("Encrypted");
        fs::create_directory("Decrypted");
        fs::create_directory("folder");
        writeFile("folder/inside.txt", "inside a folder");
        writeFile("plane.txt", "plain bytes");
        writeFile("encrypt.enc", expectedCiphertext("cipher bytes", key));
    }

    // Every regular file below the working folder with its bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator("."))
            if (entry.is_regular_file()) all[entry.path().string()] = readFile(entry.path().string());
        return all;
    }

    void resetReports() {
        host.log.clear();
        host.messages.clear();
        host.texts[IdPlainFile] = "plane.txt";
        host.texts[IdCipherFile] = "encrypt.enc";
        host.texts[IdDecryptedFile] = "decrypt.txt";
        dlg.m_cipherFile = "encrypt.enc";
    }
};

// A name that cannot be opened, in every file role of the single-file
// handlers and the batch: the role's report, nothing written, no input changed.
TEST_F(FileFaults, MissingFoldersAndFoldersInPlaceOfFilesEndTheHandlerWithItsReport) {
    struct Case {
        const char* name;
        void (CTessarinDlg::*handler)();
        int box;                   // the box naming the file, 0 for m_cipherFile
        std::string log;           // what the log ends with
        std::string message;       // the message box, if any
    };
    auto notOpened = [](const std::string& name) { return "ファイル " + name + " は開けませんでした。\r\n"; };
    for (const std::string bad : {"missing/file.txt", "folder"}) {
        SCOPED_TRACE(bad);
        const Case cases[] = {
            {"plain file", &CTessarinDlg::OnEncryptFile, IdPlainFile, notOpened(bad), ""},
            {"ciphertext output", &CTessarinDlg::OnEncryptFileQuiet, IdCipherFile, notOpened(bad), ""},
            {"ciphertext input", &CTessarinDlg::OnDecryptFile, 0, decryptionKeyLines(key),
             "暗文ファイルは開けませんでした。\n"},
            {"decrypted output", &CTessarinDlg::OnDecryptFileQuiet, IdDecryptedFile, notOpened(bad), ""},
            {"round trip plain file", &CTessarinDlg::OnRoundTripTest, IdPlainFile, notOpened(bad), ""},
            {"round trip ciphertext", &CTessarinDlg::OnRoundTripTest, IdCipherFile, notOpened(bad), ""},
            {"round trip decrypted file", &CTessarinDlg::OnRoundTripTest, IdDecryptedFile, notOpened(bad), ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            resetReports();
            if (c.box == 0) dlg.m_cipherFile = bad;
            else host.texts[c.box] = bad;
            const auto before = files();

            (dlg.*c.handler)();
            ASSERT_GE(host.log.size(), c.log.size());
            EXPECT_EQ(host.log.substr(host.log.size() - c.log.size()), c.log);
            EXPECT_EQ(host.messages, c.message.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.message});
            // Only the round trip creates outputs (its ciphertext) before it
            // meets the fault; its inputs stay as they were.
            auto after = files();
            if (c.handler == &CTessarinDlg::OnRoundTripTest) {
                EXPECT_EQ(after["./plane.txt"], before.at("./plane.txt"));
                EXPECT_EQ(after["./folder/inside.txt"], before.at("./folder/inside.txt"));
            } else {
                EXPECT_EQ(after, before);
            }
            EXPECT_TRUE(fs::is_directory("folder"));
        }
    }
}

TEST_F(FileFaults, BatchEntriesThatAreFoldersOrInMissingFoldersStopTheBatch) {
    for (const std::string bad : {"missing/file.txt", "folder"}) {
        SCOPED_TRACE(bad);
        resetReports();
        host.list = {"plane.txt", bad, "encrypt.enc"};
        const auto before = files();
        dlg.OnEncryptAttached();
        EXPECT_EQ(host.log, encryptionKeyLines(key) + "ファイル " + bad + " は開けませんでした。\r\n");
        EXPECT_EQ(readFile("plane.txt"), before.at("./plane.txt"));
        EXPECT_FALSE(fileExists("Encrypted/encrypt.enc"));

        resetReports();
        host.list = {bad};
        dlg.OnDecryptAttached();
        EXPECT_EQ(host.messages, std::vector<std::string>{"暗文ファイルは開けませんでした。\n"});
        EXPECT_TRUE(fs::is_empty("Decrypted"));
    }
}

// A FIFO with no writer: opening it for reading would wait for a writer for
// ever. After five seconds a watchdog starts opening it for writing whenever a
// reader waits, so that a handler that blocks fails the test instead of
// hanging it.
class FifoWithoutWriter {
public:
    explicit FifoWithoutWriter(const std::string& name) : m_name(name) {
        EXPECT_EQ(::mkfifo(name.c_str(), 0600), 0);
        m_watchdog = std::thread([this] {
            for (int i = 0; !m_done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (i < 100) continue;
                int fd = ::open(m_name.c_str(), O_WRONLY | O_NONBLOCK);  // fails while nobody reads
                if (fd >= 0) {
                    m_released = true;
                    ::close(fd);
                }
            }
        });
    }
    ~FifoWithoutWriter() {
        m_done = true;
        m_watchdog.join();
    }
    // Whether a reader blocked on the FIFO until the watchdog let it go.
    bool releasedABlockedReader() {
        m_done = true;
        m_watchdog.join();
        m_watchdog = std::thread([] {});
        return m_released;
    }

private:
    std::string m_name;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_released{false};
    std::thread m_watchdog;
};

TEST_F(FileFaults, AFifoAsPlainFileOrCiphertextIsRefusedWithoutWaiting) {
    {
        FifoWithoutWriter fifo("pipe");
        host.texts[IdPlainFile] = "pipe";
        dlg.OnEncryptFile();
        EXPECT_FALSE(fifo.releasedABlockedReader());
        EXPECT_EQ(host.log, encryptionKeyLines(key) + "ファイル pipe は開けませんでした。\r\n");
    }
    resetReports();
    {
        FifoWithoutWriter fifo("pipe2");
        dlg.m_cipherFile = "pipe2";
        dlg.OnDecryptFileQuiet();
        EXPECT_FALSE(fifo.releasedABlockedReader());
        EXPECT_EQ(host.messages, std::vector<std::string>{"暗文ファイルは開けませんでした。\n"});
        EXPECT_FALSE(fileExists("decrypt.txt"));
    }
}

// A key file that cannot be read as one (a folder, a FIFO nobody writes, a
// name whose folder is missing) gets the same message as a cancelled dialog,
// and the key boxes stay as they were.
TEST_F(FileFaults, UnreadableKeyFilesAreReportedAsNotFound) {
    FifoWithoutWriter fifo("key.fifo");
    for (const std::string path : {"folder", "key.fifo", "missing/key.bin"}) {
        SCOPED_TRACE(path);
        for (bool encryption : {true, false}) {
            host.messages.clear();
            const auto boxes = host.texts;
            host.fileAnswers.push_back(dir.file(path));
            encryption ? dlg.OnLoadEncryptionKey() : dlg.OnLoadDecryptionKey();
            EXPECT_EQ(host.messages, std::vector<std::string>{str::KeyFileNotFound});
            EXPECT_EQ(host.texts, boxes);
        }
    }
    EXPECT_FALSE(fifo.releasedABlockedReader());
}

// A host that changes the plain file while the round-trip test runs: right
// after the test reports the plain file opened (the handler has its size),
// before it reads the bytes.
class ChangingHost : public FakeHost {
public:
    std::string replacement;
    void appendToLog(const std::string& text) override {
        FakeHost::appendToLog(text);
        if (text == " は開けました。\r\n" && log.find("plane.txt は開けました") != std::string::npos && !changed) {
            changed = true;
            std::ofstream("plane.txt", std::ios::binary | std::ios::trunc) << replacement;
        }
    }
    bool changed = false;
};

// The record carries the bytes actually read (a shrunk file's rest, or a grown
// file up to its size at opening), so the size field and the decrypted file
// agree with the ciphertext.
TEST_F(FileFaults, AFileThatShrinksOrGrowsBeforeItsReadIsCarriedAsRead) {
    const struct {
        const char* name;
        std::string original, replacement, carried;
    } cases[] = {
        {"shrinks", "twenty bytes of text", "short", "short"},
        {"shrinks to nothing", "twenty bytes of text", "", ""},
        {"grows", "short", "short and then much longer", "short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangingHost changing;
        changing.replacement = c.replacement;
        CTessarinDlg dialog(changing);
        dialog.OnInitDialog();
        changing.texts = host.texts;
        changing.checked = key.radioId;
        dialog.m_keysMade = 1;
        writeFile("plane.txt", c.original);
        changing.texts[IdPlainFile] = "plane.txt";
        changing.texts[IdCipherFile] = "encrypt.enc";
        changing.texts[IdDecryptedFile] = "decrypt.txt";

        dialog.OnRoundTripTest();
        ASSERT_TRUE(changing.changed);
        EXPECT_NE(changing.log.find("平文長   = " + std::to_string(c.carried.size() + 4) + " byte\r\n"),
                  std::string::npos);
        EXPECT_EQ(readFile("encrypt.enc"), expectedCiphertext(c.carried, key));
        EXPECT_EQ(readFile("decrypt.txt"), c.carried);
        EXPECT_EQ(readFile("plane.txt"), c.replacement);
        EXPECT_TRUE(changing.messages.empty());
    }
}

}  // namespace
