// Long work through the host interface: every long handler brackets its work
// for the host, reports progress that never goes back and reaches the total,
// and stops at a block when the host asks; a stopped handler logs one line,
// leaves the previous output file as it was, and a batch goes no further.
// The engine runs on one thread here, so the n-th cancel question is always
// the one after the (n-1)-th block.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/one_thread.h"
#include "tests/support/file_dialog_fixture.h"
#include "tests/support/progress_checks.h"

namespace {

namespace fs = std::filesystem;

const std::string Cancelled = "処理を中止しました。\r\n";

// Printable bytes, so the display handlers' log shows them as they are.
std::string printableBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(' ' + i * 7 % 95);
    return bytes;
}

class LongWork : public FileDialogTest {
protected:
    OneThread oneThread;
    const TestKey& key = testKey512();
    static constexpr int Blocks = 10;  // of the plain file's record at 512 bits
    const std::string plain = printableBytes(63 * Blocks - 4 - 20);

    LongWork() {
        useKey(key);
        writeFile("plane.txt", plain);
        host.texts[IdPlainFile] = "plane.txt";
        host.texts[IdCipherFile] = "encrypt.enc";
        host.texts[IdDecryptedFile] = "decrypt.txt";
    }
    void encryptFirst() {
        dlg.OnEncryptFileQuiet();
        ASSERT_EQ(readFile("encrypt.enc"), expectedCiphertext(plain, key));
        host.log.clear();
        host.progressCalls.clear();
        host.workStarts.clear();
        host.workEnds = 0;
    }
};

using Handler = void (CTessarinDlg::*)();

struct HandlerCase {
    const char* name;
    Handler handler;
    const char* output;
    bool decrypts;
};
const HandlerCase FileHandlerCases[] = {
    {"encrypt", &CTessarinDlg::OnEncryptFile, "encrypt.enc", false},
    {"encrypt quietly", &CTessarinDlg::OnEncryptFileQuiet, "encrypt.enc", false},
    {"decrypt", &CTessarinDlg::OnDecryptFile, "decrypt.txt", true},
    {"decrypt quietly", &CTessarinDlg::OnDecryptFileQuiet, "decrypt.txt", true},
};

// The first question comes before the first block, the last one that stops
// anything before the last block.
TEST_F(LongWork, CancelAtTheFirstAMiddleAndTheLastBlockLeavesTheOldOutput) {
    encryptFirst();
    const std::string cipher = readFile("encrypt.enc");
    for (const HandlerCase& c : FileHandlerCases) {
        for (long question : {1L, 5L, long{Blocks}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", cancel at question " << question);
            writeFile("encrypt.enc", cipher);
            writeFile("decrypt.txt", "previous");
            const std::string before = readFile(c.output);
            host.log.clear();
            host.cancelQuestions = 0;
            host.cancelFromQuestion = question;
            (dlg.*c.handler)();
            EXPECT_EQ(readFile(c.output), before);
            EXPECT_TRUE(host.log.ends_with(Cancelled)) << host.log;
            EXPECT_EQ(host.log.find(c.decrypts ? DecryptionDone : EncryptionDone), std::string::npos);
            EXPECT_EQ(host.cancelQuestions, question);
            EXPECT_TRUE(host.messages.empty());
            EXPECT_EQ(host.workStarts.size(), static_cast<std::size_t>(host.workEnds));
        }
    }
    // The same handlers unstopped: their outputs in full.
    host.cancelFromQuestion = 0;
    dlg.OnDecryptFileQuiet();
    EXPECT_EQ(readFile("decrypt.txt"), plain);
}

TEST_F(LongWork, ProgressNeverGoesBackAndReachesTheWholeFile) {
    encryptFirst();
    for (const HandlerCase& c : FileHandlerCases) {
        SCOPED_TRACE(c.name);
        host.progressCalls.clear();
        host.workStarts.clear();
        host.workEnds = 0;
        (dlg.*c.handler)();
        EXPECT_EQ(host.workStarts, std::vector<bool>{true});
        EXPECT_EQ(host.workEnds, 1);
        const long long total = c.decrypts ? 64LL * Blocks : static_cast<long long>(plain.size()) + 4;
        expectByteProgressToTotal(host.progressCalls, total, ProgressSteps::NeverBack);
    }
}

// The round-trip test reports its encryption, then its decryption.
TEST_F(LongWork, RoundTripTestReportsBothHalvesAndStopsWhenAsked) {
    dlg.OnRoundTripTest();
    EXPECT_EQ(readFile("decrypt.txt"), plain);
    EXPECT_EQ(host.workStarts, std::vector<bool>{true});
    EXPECT_EQ(host.workEnds, 1);
    ASSERT_FALSE(host.progressCalls.empty());
    EXPECT_EQ(host.progressCalls.back().done, 64LL * Blocks);

    writeFile("decrypt.txt", "previous");
    host.log.clear();
    host.cancelFromQuestion = Blocks + 3;  // inside the decryption
    dlg.OnRoundTripTest();
    EXPECT_TRUE(host.log.ends_with(Cancelled));
    EXPECT_EQ(readFile("decrypt.txt"), "previous");
}

class LongBatch : public LongWork {
protected:
    LongBatch() {
        fs::create_directory("Encrypted");
        fs::create_directory("Decrypted");
        fs::create_directory("in");
        for (const char* name : {"a", "b", "c"}) writeFile(std::string("in/") + name, plain + name);
        host.list = {"in/a", "in/b", "in/c"};
    }
};

TEST_F(LongBatch, ReportsItsFilesAndStopsAtTheEntryInHand) {
    dlg.OnEncryptAttached();
    std::vector<long long> files;
    for (const FakeHost::Progress& p : host.progressCalls)
        if (p.unit == WorkUnit::Files) {
            EXPECT_EQ(p.total, 3);
            files.push_back(p.done);
        }
    EXPECT_EQ(files, (std::vector<long long>{0, 1, 2, 3}));
    EXPECT_EQ(host.workStarts, std::vector<bool>{true});
    EXPECT_EQ(host.workEnds, 1);

    // Stopped inside the second entry: the first is done, the second's old
    // output stays, the third is not begun.
    fs::remove("Encrypted/a");
    writeFile("Encrypted/b", "previous");
    fs::remove("Encrypted/c");
    host.log.clear();
    host.cancelFromQuestion = (Blocks + 1) + 3;  // the first entry asks Blocks + 1 times
    dlg.OnEncryptAttached();
    EXPECT_EQ(readFile("Encrypted/a"), expectedCiphertext(plain + "a", key));
    EXPECT_EQ(readFile("Encrypted/b"), "previous");
    EXPECT_FALSE(fileExists("Encrypted/c"));
    EXPECT_EQ(host.log, encryptionKeyLines(key) + Cancelled);
    EXPECT_EQ(host.listSelection(), 1);
}

TEST_F(LongWork, MakingKeysIsWorkThatCannotBeStopped) {
    host.checked = IdKeySize512;
    dlg.OnMakeKeys();
    EXPECT_EQ(host.workStarts, std::vector<bool>{false});
    EXPECT_EQ(host.workEnds, 1);
}

}  // namespace
