// Making, loading and saving keys through the dialog, with real files in a
// temporary working folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/dialog/control_ids.h"
#include "app/dialog/tessarin_dlg.h"
#include "rsa/engine.h"
#include "testing/fake_host.h"
#include "testing/temp_dir.h"

namespace {

// The one message every failed key-file load shows, whether the dialog was cancelled, the file is
// missing or the path is a folder.
const std::string LoadFailed = "Can not find key file for encryption. \n";
// Shown when the first line of a key file is not an accepted key size.
const std::string BadLength = "鍵の長さが不正です。\n";

// Fixed texts standing in for keys where only their handling matters.
std::string hexText(char digit, std::size_t count) { return std::string(count, digit); }

// Members are built in order: the temporary folder, the working folder set to it, then the fake
// host and a dialog bound to it. Every relative name the dialog writes therefore lands in the
// temporary folder, and teardown runs in reverse.
struct KeysDialog : testing::Test {
    TempDir dir;
    WorkingDirectory cwd{dir.path()};
    FakeHost host;
    CTessarinDlg dlg{host};

    // Each test starts from a dialog that has run its initialisation, with the default key file
    // names in the boxes.
    void SetUp() override { dlg.OnInitDialog(); }

    // As if keys had been made: the four boxes and the flag.
    void showMadeKeys(const std::string& e, const std::string& d, const std::string& n) {
        // Both modulus boxes get the same text, as after making a pair.
        host.setText(IdPublicExp, e);
        host.setText(IdPrivateExp, d);
        host.setText(IdEncModulus, n);
        host.setText(IdDecModulus, n);
        // The flag OK checks before saving; without it, OK asks for keys to be made and writes
        // nothing.
        dlg.m_keysMade = 1;
        // Takes the key size from the checked radio button, which is the size the saved files'
        // first line then records.
        dlg.SelectedKeySize();
    }

    // Loads a key file through the open dialog; returns the messages it showed.
    std::vector<std::string> load(bool encryptionKey, const std::string& path) {
        // Cleared first so the returned list holds only this load's messages.
        host.messages.clear();
        // The fake host hands this path to the next open-file request; with no answer queued, the
        // request counts as cancelled.
        host.fileAnswers.push_back(path);
        encryptionKey ? dlg.OnLoadEncryptionKey() : dlg.OnLoadDecryptionKey();
        return host.messages;
    }
};

TEST_F(KeysDialog, SavesBothFilesByteForByteAndCloses) {
    const std::string e = "00010001", d = hexText('D', 128), n = hexText('C', 128);
    showMadeKeys(e, d, n);
    dlg.OnOK();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.endedWith, IdOk);
    EXPECT_EQ(TempDir::read(dir.file("RSAkeyEC1.bin")), "512\r\n" + e + "\r\n" + n + "\r\n");
    std::string dec = TempDir::read(dir.file("RSAkeyDC1.bin"));
    EXPECT_EQ(dec, "512\r\n" + d + "\r\n" + n + "\r\n");
    // "512\r\n" is 5 bytes, and each 128-character line with its CRLF is 130, so 5 + 130 + 130 =
    // 265.
    EXPECT_EQ(dec.size(), 265u);
}

TEST_F(KeysDialog, SavesTheTextsAsTheBoxesHoldThemUnderTheNamesInTheBoxes) {
    // Texts are saved as the boxes hold them, so an exponent edited after making is written.
    // Clicking 1536 after making 512-bit keys changes only the first line.
    showMadeKeys("E", "D", "N");
    host.setText(IdPublicExp, "edited");
    host.setText(IdEncKeyFile, "pub.key");
    host.setText(IdDecKeyFile, "sub/priv.key");
    // The folder must exist before OK: a name in a missing folder is a failed write, as the
    // unwritable-file test shows.
    std::filesystem::create_directory(dir.path() / "sub");
    dlg.OnKeySize1536();
    dlg.OnOK();
    EXPECT_EQ(TempDir::read(dir.file("pub.key")), "1536\r\nedited\r\nN\r\n");
    EXPECT_EQ(TempDir::read(dir.file("sub/priv.key")), "1536\r\nD\r\nN\r\n");
}

TEST_F(KeysDialog, PrivateKeyFileIsReadableByItsOwnerOnly) {
    // An existing private key file with wider permissions and other content, so OK asks first; the
    // answer queued below is yes.
    dir.write("RSAkeyDC1.bin", "an older key file");
    chmod(dir.file("RSAkeyDC1.bin").c_str(), 0644);
    showMadeKeys("E", "D", "N");
    host.questionAnswers.push_back(true);  // replace it
    dlg.OnOK();
    struct stat info {};
    ASSERT_EQ(stat(dir.file("RSAkeyDC1.bin").c_str(), &info), 0);
    // The mode is 0600 afterwards though the file existed with 0644, so replacing a file does not
    // keep its old permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(TempDir::read(dir.file("RSAkeyDC1.bin")), "512\r\nD\r\nN\r\n");
}

TEST_F(KeysDialog, OkWithoutMadeKeysWritesNothingAndStays) {
    // Loading both key files does not set the made flag, so OK still refuses and the window stays
    // open.
    dir.write("enc.bin", "1024\r\nE\r\nN\r\n");
    dir.write("dec.bin", "1024\r\nD\r\nN\r\n");
    load(true, dir.file("enc.bin"));
    load(false, dir.file("dec.bin"));
    host.messages.clear();
    dlg.OnOK();
    EXPECT_EQ(host.messages, std::vector<std::string>{"鍵を作成してください。"});
    EXPECT_FALSE(host.endedWith);
    EXPECT_FALSE(std::filesystem::exists(dir.file("RSAkeyEC1.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("RSAkeyDC1.bin")));
}

TEST_F(KeysDialog, OkWithAnOverlongNameWritesNothingAndStays) {
    showMadeKeys("E", "D", "N");
    // A 129-character name, one over the limit, stops the save before any file, the encryption one
    // included, is written.
    host.setText(IdDecKeyFile, std::string(129, 'k'));
    dlg.OnOK();
    EXPECT_EQ(host.messages, std::vector<std::string>{"128 文字以内で入力してください。"});
    EXPECT_FALSE(host.endedWith);
    EXPECT_FALSE(std::filesystem::exists(dir.file("RSAkeyEC1.bin")));
}

// A file that cannot be written is reported and the dialog stays open, so the
// user can correct the name and save again.
TEST_F(KeysDialog, UnwritableKeyFileIsReportedAndTheDialogStays) {
    showMadeKeys("E", "D", "N");
    // A name inside folders that do not exist fails the encryption file, and the message names the
    // file as typed.
    host.setText(IdEncKeyFile, "no/such/folder/enc.bin");
    dlg.OnOK();
    EXPECT_EQ(host.messages, std::vector<std::string>{"ファイル no/such/folder/enc.bin は書き込めませんでした。\n"});
    EXPECT_FALSE(host.endedWith);

    host.messages.clear();
    host.setText(IdEncKeyFile, "enc.bin");
    // With the encryption name corrected, a folder where the private file would go fails that
    // write instead, and the folder is left in place.
    std::filesystem::create_directory(dir.path() / "RSAkeyDC1.bin");  // a folder in the file's place
    dlg.OnOK();
    EXPECT_EQ(host.messages, std::vector<std::string>{"ファイル RSAkeyDC1.bin は書き込めませんでした。\n"});
    EXPECT_FALSE(host.endedWith);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "RSAkeyDC1.bin"));

    host.messages.clear();
    // Only the name is corrected; the made keys are kept, so this third OK saves and closes.
    host.setText(IdDecKeyFile, "dec.bin");
    dlg.OnOK();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.endedWith, IdOk);
    EXPECT_EQ(TempDir::read(dir.file("dec.bin")), "512\r\nD\r\nN\r\n");
}

// Enter once wrote a new pair over the key files of earlier ciphertexts
// without a word. Key files that hold other content are replaced only after
// "はい"; "いいえ" leaves both files and the window open.
TEST_F(KeysDialog, ReplacingKeyFilesWithOtherContentAsksFirst) {
    const std::string newEnc = "512\r\nE\r\nN\r\n", newDec = "512\r\nD\r\nN\r\n";
    const std::string question = "鍵ファイル %1 はすでにあり、中身が違います。\n"
                                 "置き換えると、前の鍵で暗号化したファイルは復号化できなくなります。\n"
                                 "置き換えますか?";
    // Puts one name, or both joined as in the "another pair" case, in place of %1.
    auto asking = [&](const std::string& names) {
        std::string text = question;
        return text.replace(text.find("%1"), 2, names);
    };
    const struct {
        const char* name;
        std::optional<std::string> enc, dec;  // what the files hold before; nothing: no file
        std::string question;                 // "" when none is asked
    } cases[] = {
        {"no key files", std::nullopt, std::nullopt, ""},
        {"the same keys", newEnc, newDec, ""},
        {"another encryption key", "512\r\nF\r\nN\r\n", std::nullopt, asking("RSAkeyEC1.bin")},
        {"another decryption key", newEnc, "1024\r\nD\r\nN\r\n", asking("RSAkeyDC1.bin")},
        {"another pair", "512\r\nE\r\nM\r\n", newDec + "x", asking("RSAkeyEC1.bin と RSAkeyDC1.bin")},
        {"an empty file", "", newDec, asking("RSAkeyEC1.bin")},
    };
    showMadeKeys("E", "D", "N");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each file is removed and then rewritten only when the case holds content for it. An
        // empty string therefore makes an empty file, not a missing one.
        for (auto [file, held] : {std::pair{"RSAkeyEC1.bin", c.enc}, std::pair{"RSAkeyDC1.bin", c.dec}}) {
            std::filesystem::remove(dir.file(file));
            if (held) dir.write(file, *held);
        }
        // The first pass answers no. Where a question was asked, both files must be unchanged and
        // the window open, and the second pass answers yes. Where none is asked, the first pass
        // already saves and the loop stops.
        for (bool replace : {false, true}) {
            host.questions.clear();
            // The same dialog runs every case, so the end left by a previous save is cleared
            // before each OK.
            host.endedWith.reset();
            host.questionAnswers = {replace};
            dlg.OnOK();
            const bool asked = !c.question.empty();
            EXPECT_EQ(host.questions, asked ? std::vector<std::string>{c.question} : std::vector<std::string>{});
            if (asked && !replace) {
                EXPECT_FALSE(host.endedWith);
                EXPECT_EQ(TempDir::read(dir.file("RSAkeyEC1.bin")), c.enc.value_or(""));
                EXPECT_EQ(TempDir::read(dir.file("RSAkeyDC1.bin")), c.dec.value_or(""));
                continue;
            }
            EXPECT_EQ(host.endedWith, IdOk);
            EXPECT_EQ(TempDir::read(dir.file("RSAkeyEC1.bin")), newEnc);
            EXPECT_EQ(TempDir::read(dir.file("RSAkeyDC1.bin")), newDec);
            break;
        }
    }
    // No message box appears at any point; the question is the only prompt.
    EXPECT_TRUE(host.messages.empty());
}

// Escape once closed the window over keys that had just encrypted a file.
// Leaving with made, unsaved keys asks, naming what is lost; "いいえ" stays.
TEST(KeysClosing, LeavingWithUnsavedMadeKeysAsksFirst) {
    const std::string question = "作った鍵はまだ保存されていません。\n"
                                 "この鍵で暗号化したファイルは、この鍵がないと復号化できません。\n"
                                 "保存せずに終了しますか?";
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    const struct {
        const char* name;
        bool makeKeys, saveKeys;
        bool asks;
    } cases[] = {
        {"nothing made", false, false, false},
        {"keys made", true, false, true},
        {"keys made and saved", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        CTessarinDlg dlg(host);
        dlg.OnInitDialog();
        // Runs the engine for real keys; the made state it leaves is what makes leaving ask.
        if (c.makeKeys) dlg.OnMakeKeys();
        if (c.saveKeys) {
            // Saving through OK removes the reason to ask. The ended state is reset so the cancels
            // below are judged on their own.
            dlg.OnOK();
            ASSERT_EQ(host.endedWith, IdOk);
            host.endedWith.reset();
        }
        dlg.OnCancel();  // "いいえ" when asked
        EXPECT_EQ(host.questions, c.asks ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(host.endedWith, c.asks ? std::nullopt : std::optional<int>(IdCancel));
        // With yes queued, the second cancel ends the dialog in every case, asked or not.
        host.questionAnswers = {true};
        dlg.OnCancel();
        EXPECT_EQ(host.endedWith, IdCancel);
    }
}

TEST_F(KeysDialog, LoadsEitherKeyFileIntoItsBoxes) {
    const std::string e = "00010001", d = hexText('7', 256), n = hexText('B', 256);
    // Non-ASCII folder and file names for both key files.
    std::filesystem::create_directory(dir.path() / "鍵");
    std::string encPath = dir.write("鍵/公開.bin", "1024\r\n" + e + "\r\n" + n + "\r\n");
    std::string decPath = dir.write("鍵/秘密.bin", "1024\r\n" + d + "\r\n" + n + "\r\n");

    EXPECT_TRUE(load(true, encPath).empty());
    ASSERT_EQ(host.fileRequests.size(), 1u);
    // The open request starts from "*.bin", filters on "*" and requires an existing file.
    EXPECT_EQ(host.fileRequests[0].initialName, "*.bin");
    EXPECT_EQ(host.fileRequests[0].filter, "*");
    EXPECT_TRUE(host.fileRequests[0].mustExist);
    // The box takes only the file name, without its folder.
    EXPECT_EQ(host.text(IdEncKeyFile), "公開.bin");
    EXPECT_EQ(host.text(IdPublicExp), e);
    EXPECT_EQ(host.text(IdEncModulus), n);
    EXPECT_EQ(dlg.m_encKeyLoaded, 1);
    EXPECT_EQ(dlg.m_decKeyLoaded, 0);
    // The file's first line, 1024, selects its radio button and sets the dialog's key size and
    // size text.
    EXPECT_EQ(host.checked, IdKeySize1024);
    EXPECT_EQ(dlg.m_keyBits, 1024);
    EXPECT_EQ(dlg.m_keyBitsText, "1024");
    EXPECT_EQ(dlg.m_encKeyFile, "RSAkeyEC1.bin");  // the state takes the box at the next exchange

    EXPECT_TRUE(load(false, decPath).empty());
    EXPECT_EQ(host.text(IdDecKeyFile), "秘密.bin");
    EXPECT_EQ(host.text(IdPrivateExp), d);
    EXPECT_EQ(host.text(IdDecModulus), n);
    EXPECT_EQ(dlg.m_decKeyLoaded, 1);
}

TEST_F(KeysDialog, SavedFilesLoadBackTheSameTexts) {
    // A private exponent of 124 characters, shorter than the 128 a 512-bit key allows, loads back
    // unchanged.
    const std::string e = "00010001", d = hexText('9', 124), n = hexText('F', 128);
    showMadeKeys(e, d, n);
    dlg.OnOK();
    FakeHost host2;
    CTessarinDlg dlg2(host2);
    dlg2.OnInitDialog();
    // The second dialog starts with 2048 checked; loading must move it back to 512 from the files'
    // first line.
    host2.checked = IdKeySize2048;
    host2.fileAnswers = {dir.file("RSAkeyEC1.bin"), dir.file("RSAkeyDC1.bin")};
    dlg2.OnLoadEncryptionKey();
    dlg2.OnLoadDecryptionKey();
    EXPECT_TRUE(host2.messages.empty());
    EXPECT_EQ(host2.checked, IdKeySize512);
    for (int id : {IdPublicExp, IdPrivateExp, IdEncModulus, IdDecModulus}) EXPECT_EQ(host2.text(id), host.text(id));
}

TEST_F(KeysDialog, WindowsAndUnixLineEndsLoadTheSame) {
    // 384 characters covers the full 1536 bits, and the final B keeps the modulus odd.
    const std::string e = "00010001", n = hexText('A', 383) + "B";
    load(true, dir.write("win.bin", "1536\r\n" + e + "\r\n" + n + "\r\n"));
    // Both loads fill the same boxes, so each result is taken before the next load replaces it.
    std::string fromWindows = host.text(IdPublicExp) + "|" + host.text(IdEncModulus);
    load(true, dir.write("unix.bin", "1536\n" + e + "\n" + n + "\n"));
    std::string fromUnix = host.text(IdPublicExp) + "|" + host.text(IdEncModulus);
    EXPECT_EQ(fromWindows, e + "|" + n);
    EXPECT_EQ(fromUnix, fromWindows);
}

TEST_F(KeysDialog, RefusesAFileWhoseFirstLineIsNoKeySize) {
    // A known state to compare against: a box text, the 1536 radio, and the dialog's size set to
    // match.
    host.setText(IdPublicExp, "BEFORE");
    host.checked = IdKeySize1536;
    dlg.OnKeySize1536();
    // Sizes that are none of 512, 1024, 1536 and 2048, a word, an empty file, a negative number,
    // zero and 513 all give the same message.
    for (const char* first : {"3072", "4096", "word", "", "-512", "0", "513"}) {
        SCOPED_TRACE(first);
        std::string bytes = *first ? std::string(first) + "\r\nAB\r\nCD\r\n" : std::string();  // "": an empty file
        EXPECT_EQ(load(true, dir.write("bad.bin", bytes)), std::vector<std::string>{BadLength});
    }
    // A refused file changes none of the boxes, the radio, the size text or the loaded flag.
    EXPECT_EQ(host.text(IdPublicExp), "BEFORE");
    EXPECT_EQ(host.text(IdEncKeyFile), "RSAkeyEC1.bin");
    EXPECT_EQ(host.checked, IdKeySize1536);
    EXPECT_EQ(dlg.m_keyBitsText, "1536");
    EXPECT_EQ(dlg.m_encKeyLoaded, 0);
}

TEST_F(KeysDialog, AcceptsASignedOrSpacedSize) {
    // The first line is read as a number from its start: a sign or a leading space is taken, and
    // text after the digits is ignored.
    const std::tuple<const char*, int, int> cases[] = {
        {"+512", 512, IdKeySize512}, {" 2048", 2048, IdKeySize2048}, {"1536x", 1536, IdKeySize1536}};
    for (auto [first, bits, radio] : cases) {
        // A modulus of exactly bits / 4 characters, so the size check passes for each size.
        const std::string n = hexText('B', static_cast<std::size_t>(bits / 4));
        EXPECT_TRUE(load(false, dir.write("k.bin", std::string(first) + "\r\nD\r\n" + n + "\r\n")).empty()) << first;
        EXPECT_EQ(host.checked, radio);
        EXPECT_EQ(host.text(IdPrivateExp), "D");
    }
}

// A key line longer than the key allows is refused whole: it is neither cut
// to a quarter of the key bits nor read on as the next line. The modulus's
// own size has its own message; a short exponent loads as it is.
TEST_F(KeysDialog, RefusesKeyLinesLongerThanTheKeyAllows) {
    const std::string tooLong = "鍵の桁数が鍵のビット数を超えています。\n";
    const std::string sizeMismatch = "共通法鍵の長さが鍵のビット数に合いません。\n";
    const std::string n = hexText('B', 128);
    host.setText(IdPublicExp, "BEFORE");
    struct Case {
        const char* name;
        std::string exponent, modulus, message;
    };
    // The length counts, not the value: 129 characters with a leading zero is too long, and so is
    // a modulus with two leading zeros. A 200-character modulus gets the size message instead.
    const Case cases[] = {
        {"an exponent of 129 characters", "0" + hexText('1', 128), n, tooLong},
        {"an exponent of 4000 characters", hexText('1', 4000), n, tooLong},
        {"a modulus with leading zeros", "10001", "00" + n, tooLong},
        {"a modulus of 200 characters", "10001", n + hexText('2', 72), sizeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(true, dir.write("long.bin", "512\r\n" + c.exponent + "\r\n" + c.modulus + "\r\n")),
                  std::vector<std::string>{c.message});
        EXPECT_EQ(host.text(IdPublicExp), "BEFORE");
        EXPECT_EQ(dlg.m_encKeyLoaded, 0);
    }
    // A short exponent is not padded, and a file whose last line has no line end still loads.
    EXPECT_TRUE(load(false, dir.write("short.bin", "2048\r\nABC\r\n" + hexText('D', 512))).empty());
    EXPECT_EQ(host.text(IdPrivateExp), "ABC");
}

// 2048-bit keys saved after clicking "512bit" write "512" over 512-character
// lines; such a file does not load: its modulus is no 512-bit one.
TEST_F(KeysDialog, A512FileWith2048BitKeysIsRefused) {
    const std::string e = hexText('E', 512), d = hexText('D', 512), n = hexText('A', 256) + hexText('B', 256);
    // The keys are shown with 2048 checked, and 512 is clicked before saving, so the file says 512
    // over 512-character lines.
    host.checked = IdKeySize2048;
    showMadeKeys(e, d, n);
    host.checked = IdKeySize512;
    dlg.OnKeySize512();
    dlg.OnOK();
    std::string saved = TempDir::read(dir.file("RSAkeyDC1.bin"));
    EXPECT_EQ(saved, "512\r\n" + d + "\r\n" + n + "\r\n");

    FakeHost host2;
    CTessarinDlg dlg2(host2);
    dlg2.OnInitDialog();
    host2.fileAnswers = {dir.file("RSAkeyDC1.bin")};
    dlg2.OnLoadDecryptionKey();
    // In a fresh dialog the load shows the modulus size message, leaves the box empty and the flag
    // at zero.
    EXPECT_EQ(host2.messages, std::vector<std::string>{"共通法鍵の長さが鍵のビット数に合いません。\n"});
    EXPECT_EQ(host2.text(IdPrivateExp), "");
    EXPECT_EQ(dlg2.m_decKeyLoaded, 0);
}

TEST_F(KeysDialog, CancelledMissingOrFolderShowsTheSameMessageForBothKeys) {
    host.setText(IdPrivateExp, "KEPT");
    for (bool encryptionKey : {true, false}) {
        host.messages.clear();
        // Cancelled, missing file and folder give the same message for each key, and leave the box
        // text and both loaded flags as they were.
        encryptionKey ? dlg.OnLoadEncryptionKey() : dlg.OnLoadDecryptionKey();  // no answer: cancelled
        EXPECT_EQ(host.messages, std::vector<std::string>{LoadFailed});
        EXPECT_EQ(load(encryptionKey, dir.file("gone.bin")), std::vector<std::string>{LoadFailed});
        EXPECT_EQ(load(encryptionKey, dir.path().string()), std::vector<std::string>{LoadFailed});  // a folder
    }
    EXPECT_EQ(host.text(IdPrivateExp), "KEPT");
    EXPECT_EQ(dlg.m_encKeyLoaded + dlg.m_decKeyLoaded, 0);
}

// Real 512-bit keys from the engine, made once for the tests below.
struct MadeKeys {
    FakeHost host;
    CTessarinDlg dlg{host};
    // Makes a pair in its own host, so the tests below read its boxes and log without running key
    // making again.
    MadeKeys() {
        dlg.OnInitDialog();
        dlg.OnMakeKeys();
    }
};

const MadeKeys& madeKeys() {
    // A function-local static is built on the first call only, so the slow key making runs once
    // for every test that uses it, and each test sees it as const.
    static const MadeKeys keys;
    return keys;
}

bool isUpperHex(const std::string& text) {
    // Empty text fails, and lowercase digits count as not hexadecimal here, so the made keys must
    // be uppercase.
    return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(KeysMaking, Fills512BitKeysAndLogsTheSteps) {
    const MadeKeys& keys = madeKeys();
    const FakeHost& host = keys.host;
    EXPECT_EQ(host.log,
              "鍵を作成中です。 しばらくお待ちください。\n"
              "乱数を使っていますので遅いこともあります。\n"
              "\r\n"
              "鍵を作成しました。\n"
              "\r\n");
    std::string n = host.text(IdEncModulus);
    // 128 characters with no leading zero is a modulus of exactly 512 bits.
    EXPECT_EQ(n.size(), 128u);
    EXPECT_TRUE(isUpperHex(n));
    EXPECT_NE(n[0], '0');
    EXPECT_EQ(host.text(IdDecModulus), n);
    EXPECT_TRUE(isUpperHex(host.text(IdPublicExp)));
    EXPECT_TRUE(isUpperHex(host.text(IdPrivateExp)));
    // The private exponent may be shorter, but never over the 128 characters a 512-bit key text
    // allows.
    EXPECT_LE(host.text(IdPrivateExp).size(), 128u);
    EXPECT_EQ(keys.dlg.m_keysMade, 1);
    EXPECT_EQ(keys.dlg.m_keyBits, 512);
    EXPECT_EQ(keys.dlg.m_keyBitsText, "512");
    EXPECT_TRUE(host.messages.empty());
}

// Keys saved, loaded into a fresh dialog and used straight from its boxes.
TEST(KeysMaking, LoadedKeysEncryptAndDecrypt) {
    const FakeHost& made = madeKeys().host;
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    {
        // A copy of the made host carries the four box texts into a dialog that made nothing. The
        // made flag and size are set by hand so OK saves them, and the block ends before the files
        // are loaded.
        FakeHost host(made);
        CTessarinDlg dlg(host);
        dlg.m_keysMade = 1;
        dlg.SelectedKeySize();
        dlg.OnOK();
        ASSERT_EQ(host.endedWith, IdOk);
    }
    FakeHost host;
    CTessarinDlg dlg(host);
    dlg.OnInitDialog();
    host.fileAnswers = {dir.file("RSAkeyEC1.bin"), dir.file("RSAkeyDC1.bin")};
    dlg.OnLoadEncryptionKey();
    dlg.OnLoadDecryptionKey();
    ASSERT_TRUE(host.messages.empty());

    // 24 bytes in UTF-8: 9 ASCII bytes and 5 characters of 3 bytes each.
    const std::string plain = "Tessarin 鍵のテスト";
    int cipherLength = 0, plainLength = 0;
    unsigned char *cipher = nullptr, *back = nullptr;
    ASSERT_EQ(encryptBlocks(dlg.m_keyBits, host.text(IdEncModulus).c_str(), host.text(IdPublicExp).c_str(),
                            static_cast<int>(plain.size()), reinterpret_cast<const unsigned char*>(plain.data()),
                            &cipherLength, &cipher),
              0);
    // One 64-byte block: (24 + 4 + 62) / 63 * 64 = 64, by the block formula of the file-size test.
    EXPECT_EQ(cipherLength, 64);
    ASSERT_EQ(decryptBlocks(dlg.m_keyBits, host.text(IdDecModulus).c_str(), host.text(IdPrivateExp).c_str(),
                            cipherLength, cipher, &plainLength, &back),
              0);
    // Only the first 24 bytes are compared; the returned plain length is not checked.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), plain.size()), plain);
    // The engine's output buffers are released with std::free.
    std::free(cipher);
    std::free(back);
}

}  // namespace
