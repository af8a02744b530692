// The attached-file list and its batch encryption and decryption into the
// start folder's Encrypted and Decrypted subfolders.

#include <climits>
#include <filesystem>
#include <string>

#include "app/files/size_limits.h"
#include "tests/support/file_dialog_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own folder, the start folder, with the 512-bit test key loaded and the
// Encrypted and Decrypted subfolders already made.
class Batch : public FileDialogTest {
protected:
    const TestKey& key = testKey512();

    Batch() {
        useKey(key);
        fs::create_directory("Encrypted");
        fs::create_directory("Decrypted");
    }
    // Replaces the attached-file list with exactly these entries.
    void attach(std::initializer_list<std::string> entries) {
        host.list.clear();
        for (const std::string& entry : entries) host.list.push_back(entry);
    }
    // Empties the log and the message boxes so that each expectation sees only the next handler
    // call.
    void clearReports() {
        host.log.clear();
        host.messages.clear();
    }
};

// With nothing attached, each direction logs only its key lines and its closing line.
TEST_F(Batch, AnEmptyListLogsTheKeysAndTheClosingLine) {
    dlg.OnEncryptAttached();
    EXPECT_EQ(host.log, encryptionKeyLines(key) + EncryptionDone);
    clearReports();
    dlg.OnDecryptAttached();
    EXPECT_EQ(host.log, decryptionKeyLines(key) + DecryptionDone);
    EXPECT_EQ(host.logLimit, INT_MAX);
}

// Each output is named by the entry's file name alone and goes into Encrypted or Decrypted.
// Afterwards the list selects the last entry (index 1), and the dialog's file members name that
// entry and its output. The cipher-file box keeps what was typed in it.
TEST_F(Batch, EntriesFromAnyFolderRoundTripThroughTheSubfolders) {
    fs::create_directory("elsewhere");
    const std::string far = dir.write("elsewhere/far.txt", "from another folder");
    writeFile("bare.txt", "a bare name");
    attach({far, "bare.txt"});
    host.texts[IdCipherFile] = "box.enc";

    dlg.OnEncryptAttached();
    EXPECT_EQ(host.log, encryptionKeyLines(key) + EncryptionDone);
    EXPECT_EQ(readFile("Encrypted/far.txt"), expectedCiphertext("from another folder", key));
    EXPECT_EQ(readFile("Encrypted/bare.txt"), expectedCiphertext("a bare name", key));
    EXPECT_EQ(host.selection, 1);
    EXPECT_EQ(dlg.m_plainFile, "bare.txt");
    EXPECT_EQ(dlg.m_cipherFile, "./Encrypted/bare.txt");
    EXPECT_EQ(host.texts[IdCipherFile], "box.enc");

    clearReports();
    // Entries are decrypted by absolute path and by relative path alike.
    attach({dir.file("Encrypted/far.txt"), "Encrypted/bare.txt"});
    dlg.OnDecryptAttached();
    EXPECT_EQ(host.log, decryptionKeyLines(key) + DecryptionDone);
    EXPECT_EQ(readFile("Decrypted/far.txt"), "from another folder");
    EXPECT_EQ(readFile("Decrypted/bare.txt"), "a bare name");
    EXPECT_EQ(dlg.m_cipherFile, "Encrypted/bare.txt");
    EXPECT_EQ(dlg.m_decryptedFile, "./Decrypted/bare.txt");
    EXPECT_TRUE(host.messages.empty());
}

// The handler is called with the working directory moved away. The outputs must still go below the
// start folder, and the working directory must be the start folder again afterwards.
TEST_F(Batch, OutputsGoBelowTheStartFolderWhateverTheWorkingDirectory) {
    writeFile("start.txt", "start");
    attach({"start.txt"});
    fs::create_directory("moved");
    fs::current_path("moved");

    dlg.OnEncryptAttached();
    EXPECT_EQ(fs::current_path(), dir.path());
    EXPECT_EQ(readFile("Encrypted/start.txt"), expectedCiphertext("start", key));
}

// In each case the middle entry fails. The first output is written, the third is never made, the
// log ends with the failure line and no closing line, and the failing entry stays selected.
TEST_F(Batch, AFailingEntryStopsTheBatchWithoutAClosingLine) {
    writeFile("first.txt", "first");
    writeFile("third.txt", "third");
    struct Case {
        const char* name;
        std::string entry;
        std::string failure;
    };
    const Case cases[] = {
        {"empty entry", "", "ファイル  は開けませんでした。\r\n"},
        {"missing file", "missing.txt", "ファイル missing.txt は開けませんでした。\r\n"},
        {"entry already in Encrypted", "Encrypted/first.txt",
         "ファイル ./Encrypted/first.txt は入力ファイルと同じです。\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third output is removed so that each case proves again that it is not written.
        fs::remove("Encrypted/third.txt");
        attach({"first.txt", c.entry, "third.txt"});
        clearReports();

        dlg.OnEncryptAttached();
        EXPECT_EQ(host.log, encryptionKeyLines(key) + c.failure);
        EXPECT_EQ(host.selection, 1);
        EXPECT_EQ(readFile("Encrypted/first.txt"), expectedCiphertext("first", key));
        EXPECT_FALSE(fileExists("Encrypted/third.txt"));
    }
}

// A missing output folder is made, as the command line makes its own (it was
// reported as the first entry's output that could not be opened); one that
// cannot be made still stops the batch there. An empty list makes none.
TEST_F(Batch, AMissingSubfolderIsMadeUnlessTheListIsEmpty) {
    // An empty list must make no folder. The first real entry makes the missing folder in each
    // direction.
    fs::remove("Encrypted");
    fs::remove("Decrypted");
    attach({});
    dlg.OnEncryptAttached();
    EXPECT_FALSE(fs::exists("Encrypted"));

    writeFile("a.txt", "a");
    attach({"a.txt"});
    dlg.OnEncryptAttached();
    EXPECT_EQ(readFile("Encrypted/a.txt"), expectedCiphertext("a", key));
    attach({"Encrypted/a.txt"});
    dlg.OnDecryptAttached();
    EXPECT_EQ(readFile("Decrypted/a.txt"), "a");

    fs::remove_all("Encrypted");
    // A plain file in the folder's place means the folder cannot be made. This is reported as the
    // first entry's output failing to open.
    writeFile("Encrypted", "a file in the folder's place");
    clearReports();
    attach({"a.txt"});
    dlg.OnEncryptAttached();
    EXPECT_EQ(host.log, encryptionKeyLines(key) + "ファイル ./Encrypted/a.txt は開けませんでした。\r\n");
}

// A missing ciphertext stops the batch with a message box, adds no log line after the keys and
// selects entry 0. An input whose output would be the input itself is refused and left unchanged.
TEST_F(Batch, DecryptionFailuresStopTheBatch) {
    writeFile("Decrypted/a.enc", "existing");
    attach({"missing.enc", "x"});
    dlg.OnDecryptAttached();
    EXPECT_EQ(host.messages, std::vector<std::string>{"暗文ファイルは開けませんでした。\n"});
    EXPECT_EQ(host.log, decryptionKeyLines(key));
    EXPECT_EQ(host.selection, 0);

    clearReports();
    attach({"Decrypted/a.enc"});
    dlg.OnDecryptAttached();
    EXPECT_EQ(host.log, decryptionKeyLines(key) + "ファイル ./Decrypted/a.enc は入力ファイルと同じです。\r\n");
    EXPECT_EQ(readFile("Decrypted/a.enc"), "existing");
}

// Both entries map to Encrypted/same.txt, so the second overwrites the first.
TEST_F(Batch, EntriesWithTheSameNameWriteTheSameOutputTheLastWins) {
    fs::create_directories("one");
    fs::create_directories("two");
    writeFile("one/same.txt", "first");
    writeFile("two/same.txt", "second");
    attach({"one/same.txt", "two/same.txt"});
    dlg.OnEncryptAttached();
    EXPECT_EQ(readFile("Encrypted/same.txt"), expectedCiphertext("second", key));
}

// A failed write stops the batch at that entry, names its output and leaves
// out the closing line; a key that cannot work is refused before the batch
// starts (it once gave "その他のエラー" for every entry and wrote empty outputs).
TEST_F(Batch, AFailedWriteOrAKeyThatCannotWorkStopsTheBatch) {
    writeFile("a.txt", "a");
    writeFile("b.txt", "b");
    // Writes to /dev/full fail because the device reports no space left. The symlink makes the
    // first output fail to be written.
    fs::create_symlink("/dev/full", "Encrypted/a.txt");
    attach({"a.txt", "b.txt"});
    dlg.OnEncryptAttached();
    EXPECT_EQ(host.messages, std::vector<std::string>{"ファイル ./Encrypted/a.txt は書き込めませんでした。\n"});
    EXPECT_EQ(host.log, encryptionKeyLines(key));
    EXPECT_FALSE(fileExists("Encrypted/b.txt"));

    fs::remove("Encrypted/a.txt");
    clearReports();
    // A public exponent that is not hexadecimal is refused before any key line is logged or any
    // output is made.
    host.texts[IdPublicExp] = "G";
    dlg.OnEncryptAttached();
    EXPECT_EQ(host.messages, std::vector<std::string>{"鍵が16進数ではありません。\n"});
    EXPECT_EQ(host.log, "");
    EXPECT_FALSE(fileExists("Encrypted/a.txt"));
}

TEST_F(Batch, AnOversizedEntryStopsTheBatch) {
    // resize_file makes a file one byte above the largest plaintext for a 512-bit key without
    // writing its contents.
    std::filesystem::resize_file(dir.write("big.bin", ""), static_cast<std::uintmax_t>(largestPlainFile(512)) + 1);
    attach({"big.bin"});
    dlg.OnEncryptAttached();
    EXPECT_EQ(host.log, encryptionKeyLines(key) + "ファイル big.bin は大きすぎます。\r\n");
    EXPECT_FALSE(fileExists("Encrypted/big.bin"));
}

TEST_F(Batch, SingleFileDecryptionOpensTheLastBatchOutput) {
    writeFile("a.txt", "first entry");
    writeFile("b.txt", "last entry");
    attach({"a.txt", "b.txt"});
    dlg.OnEncryptAttached();
    // The box names another file. Decryption reads the output the batch left in the dialog's
    // m_cipherFile, here Encrypted/b.txt, and not the box.
    host.texts[IdCipherFile] = "encrypt.enc";

    dlg.OnDecryptFileQuiet();
    EXPECT_EQ(readFile("decrypt.txt"), "last entry");
}

// Add appends the typed text and empties the box, so the second Add appends an empty entry. One
// browse answer is queued, so the second browse is cancelled and adds nothing. Delete does nothing
// without a selection, and with selection 1 it removes the empty entry.
TEST_F(Batch, ListHandlersAddBrowseAndDelete) {
    host.texts[IdAttachEntry] = "typed.txt";
    dlg.OnAddAttached();
    dlg.OnAddAttached();  // the box is empty now: an empty entry is added too
    EXPECT_EQ(host.list, (std::vector<std::string>{"typed.txt", ""}));
    EXPECT_EQ(host.texts[IdAttachEntry], "");
    EXPECT_EQ(dlg.m_attachEntry, "");

    host.fileAnswers.push_back(std::string("/some/where/chosen.bin"));
    dlg.OnBrowseAttached();
    dlg.OnBrowseAttached();  // cancelled
    EXPECT_EQ(host.list, (std::vector<std::string>{"typed.txt", "", "/some/where/chosen.bin"}));
    ASSERT_EQ(host.fileRequests.size(), 2u);
    EXPECT_EQ(host.fileRequests[0].initialName, "");
    EXPECT_EQ(host.fileRequests[0].filter, "All files (*)");
    EXPECT_TRUE(host.fileRequests[0].mustExist);

    dlg.OnDeleteAttached();  // nothing selected
    EXPECT_EQ(host.list.size(), 3u);
    host.selection = 1;
    dlg.OnDeleteAttached();
    EXPECT_EQ(host.list, (std::vector<std::string>{"typed.txt", "/some/where/chosen.bin"}));
}

}  // namespace
