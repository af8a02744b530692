// The log never takes the program down: the display handlers show large files
// only in part, and a memory shortage anywhere in a handler ends it with
// "メモリ不足" in the log, leaving the previous output file as it was.

#include <new>
#include <string>

#include "app/dialog/file_messages.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/file_dialog_fixture.h"

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;
const std::string NoMemory = "メモリ不足\r\n";

std::string omitted(std::size_t bytes) { return "\r\n以下 " + std::to_string(bytes) + " バイトの表示を省略しました。"; }

std::size_t ciphertextSize(std::size_t plain) { return (plain + 4 + 62) / 63 * 64; }

using LogBounds = FileDialogTest;

TEST(LogBoundsReports, LargeFilesAreShownInPartWithTheNumberLeftOut) {
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t textLeftOut;  // 0: shown whole
        std::size_t dumpLeftOut;
    };
    const Case cases[] = {
        {"1 MiB: shown whole", MiB, 0, 0},
        {"1 MiB and 100 bytes", MiB + 100, 100, ciphertextSize(MiB + 100) - ciphertextSize(MiB)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plain(c.size, 'a');
        const auto* bytes = reinterpret_cast<const unsigned char*>(plain.data());
        const std::string shownText = plain.substr(0, c.size - c.textLeftOut);
        const std::string textEnd = c.textLeftOut ? omitted(c.textLeftOut) : "";
        EXPECT_EQ(plaintextReport(static_cast<int>(c.size + 4), bytes, c.size),
                  "平文長   = " + std::to_string(c.size + 4) + " byte\r\n\r\n\r\n平文     = \r\n" + shownText + textEnd +
                      "\r\n\r\n");
        EXPECT_EQ(decryptedReport(bytes, c.size), "復号文   = \r\n" + shownText + textEnd + "\r\n");

        const std::string cipher(ciphertextSize(c.size), '\x5A');
        const std::size_t shownCipher = cipher.size() - c.dumpLeftOut;
        EXPECT_EQ(ciphertextReport(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size(), 512),
                  "暗号文(HEX)= " + dumpLines(cipher.substr(0, shownCipher)) +
                      (c.dumpLeftOut ? omitted(c.dumpLeftOut) : "") + "\r\n\r\n");
    }
    // The text stops at a zero byte anyway: nothing is said to be left out.
    std::string zeroFirst(MiB + 100, 'a');
    zeroFirst[10] = '\0';
    EXPECT_EQ(decryptedReport(reinterpret_cast<const unsigned char*>(zeroFirst.data()), zeroFirst.size()),
              "復号文   = \r\naaaaaaaaaa\r\n");
}

// The log of a handler stays near the shown size whatever the file size.
TEST_F(LogBounds, TheLogOfALargeFileStaysBounded) {
    const TestKey& key = testKey512();
    useKey(key);
    const std::string plain(3 * MiB, 'a');
    writeFile("plane.txt", plain);
    dlg.OnEncryptFile();
    EXPECT_EQ(readFile("encrypt.enc"), expectedCiphertext(plain, key));
    EXPECT_LE(host.log.size(), MiB + 2 * ciphertextSize(MiB) * 31 / 30 + 1000);
    EXPECT_TRUE(host.log.ends_with(omitted(ciphertextSize(3 * MiB) - ciphertextSize(MiB)) + "\r\n\r\n" + EncryptionDone));
}

// A host whose log cannot take the n-th text, as a log pane out of memory.
class ShortHost : public FakeHost {
public:
    int failingAppend = 0;
    int appends = 0;
    void appendToLog(const std::string& text) override {
        if (++appends == failingAppend) throw std::bad_alloc();
        FakeHost::appendToLog(text);
    }
};

TEST(LogBoundsShortage, ALogThatCannotGrowEndsTheHandlerWithNoMemory) {
    TempDir folder;
    WorkingDirectory in(folder.path());
    const TestKey& key = testKey512();
    struct Handler {
        const char* name;
        void (CTessarinDlg::*run)();
    };
    const Handler handlers[] = {
        {"encrypt", &CTessarinDlg::OnEncryptFile},
        {"decrypt", &CTessarinDlg::OnDecryptFile},
        {"round trip", &CTessarinDlg::OnRoundTripTest},
        {"batch", &CTessarinDlg::OnEncryptAttached},
    };
    std::filesystem::create_directory("Encrypted");
    for (const Handler& h : handlers) {
        for (int failing = 1;; ++failing) {
            SCOPED_TRACE(std::string(h.name) + ", append " + std::to_string(failing));
            ShortHost host;
            CTessarinDlg dialog(host);
            dialog.OnInitDialog();
            useKeyPair(host, dialog, key);
            host.list = {"plane.txt"};
            folder.write("plane.txt", "some plain text");
            folder.write("encrypt.enc", expectedCiphertext("some plain text", key));
            host.failingAppend = failing;

            EXPECT_NO_THROW((dialog.*h.run)());
            if (host.appends < failing) break;  // every append has been made to fail
            EXPECT_TRUE(host.log.ends_with(NoMemory)) << host.log;
        }
    }
}

// Every allocation through the engine's primitive, the handlers' own file
// buffers included, made to fail in turn: "メモリ不足" and no output.
TEST_F(LogBounds, EveryFailedAllocationEndsTheHandlerWithNoMemory) {
    const TestKey& key = testKey512();
    useKey(key);
    struct Handler {
        const char* name;
        void (CTessarinDlg::*run)();
        const char* output;
    };
    const Handler handlers[] = {
        {"encrypt", &CTessarinDlg::OnEncryptFileQuiet, "encrypt.enc"},
        {"decrypt", &CTessarinDlg::OnDecryptFileQuiet, "decrypt.txt"},
        {"round trip", &CTessarinDlg::OnRoundTripTest, "decrypt.txt"},
    };
    const std::string plain = "a file of a few blocks, " + std::string(150, 'x');
    for (const Handler& h : handlers) {
        SCOPED_TRACE(h.name);
        auto prepare = [&] {
            writeFile("plane.txt", plain);
            writeFile("encrypt.enc", expectedCiphertext(plain, key));
            writeFile("decrypt.txt", "previous");
            if (std::string(h.output) == "encrypt.enc") writeFile("encrypt.enc", "previous");
            dlg.m_cipherFile = "encrypt.enc";
            host.log.clear();
            host.messages.clear();
        };
        auto run = [&] {
            (dlg.*h.run)();
            return host.log.ends_with(NoMemory);
        };
        auto check = [&](bool failed) {
            if (failed) EXPECT_EQ(readFile(h.output), "previous");
            else EXPECT_NE(readFile(h.output), "previous");
        };
        sweepAllocations(run, prepare, check, 120);
    }
}

}  // namespace
