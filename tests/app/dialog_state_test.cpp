// The dialog's start-up, data exchange, key-size selection and helpers, driven
// through the in-memory host.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/dialog/control_ids.h"
#include "app/dialog/tessarin_dlg.h"
#include "testing/fake_host.h"

namespace {

// Each test gets a fresh FakeHost and a dialog bound to it. The host is declared first, so it is
// built before dlg takes it. SetUp runs OnInitDialog and stops the test at once if it returns
// false.
struct DialogTest : testing::Test {
    FakeHost host;
    CTessarinDlg dlg{host};
    void SetUp() override { ASSERT_TRUE(dlg.OnInitDialog()); }
};

// With a three-byte unit such as "添", repeat("添", 100) is 300 bytes but 100 characters, and the
// limit tests expect that to pass a 100-character limit.
std::string repeat(const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
}

TEST_F(DialogTest, StartsWithDefaultNamesEmptyKeysAnd512Checked) {
    EXPECT_EQ(host.text(IdPlainFile), "plane.txt");
    EXPECT_EQ(host.text(IdCipherFile), "encrypt.enc");
    EXPECT_EQ(host.text(IdDecryptedFile), "decrypt.txt");
    EXPECT_EQ(host.text(IdEncKeyFile), "RSAkeyEC1.bin");
    EXPECT_EQ(host.text(IdDecKeyFile), "RSAkeyDC1.bin");
    // The count check proves each box was written with an empty text, rather than never set and
    // read back as empty by text().
    for (int id : {IdEncModulus, IdPublicExp, IdDecModulus, IdPrivateExp, IdAttachEntry}) {
        EXPECT_TRUE(host.texts.count(id)) << id;
        EXPECT_EQ(host.text(id), "") << id;
    }
    EXPECT_EQ(host.checked, IdKeySize512);
    EXPECT_EQ(dlg.m_startDir, std::filesystem::current_path().string());
    EXPECT_EQ(dlg.m_keysMade + dlg.m_encKeyLoaded + dlg.m_decKeyLoaded, 0);
    // Index 0 goes with the 512 radio checked just above. The 2048 radio reads back as index 3 in
    // the exchange test.
    EXPECT_EQ(dlg.m_keySizeIndex, 0);
    EXPECT_EQ(dlg.m_keyBitsText, "");
    EXPECT_EQ(host.aboutItems, std::vector<std::string>{"Tessarin のﾊﾞｰｼﾞｮﾝ情報(&A)..."});
    EXPECT_EQ(host.iconSet, 1);
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DialogTest, SetsTheTypingLimitOfEveryBox) {
    const std::map<int, int> expected = {
        {IdAttachEntry, 100}, {IdEncModulus, 520}, {IdPublicExp, 520},   {IdDecModulus, 520},
        {IdPrivateExp, 520},  {IdPlainFile, 128},  {IdCipherFile, 128},  {IdDecryptedFile, 128},
        {IdEncKeyFile, 128},  {IdDecKeyFile, 128},
    };
    // Comparing whole maps also proves that no other control was given a typing limit.
    EXPECT_EQ(host.maxLengths, expected);
}

TEST_F(DialogTest, ExchangeFromControlsTakesEveryBoxAndTheRadio) {
    host.setText(IdAttachEntry, "entry");
    host.setText(IdEncModulus, "AB");
    host.setText(IdPublicExp, "10001");
    host.setText(IdDecModulus, "CD");
    host.setText(IdPrivateExp, "EF");
    host.setText(IdPlainFile, "p");
    host.setText(IdCipherFile, "c");
    host.setText(IdDecryptedFile, "d");
    host.setText(IdEncKeyFile, "ek");
    host.setText(IdDecKeyFile, "dk");
    host.checked = IdKeySize2048;
    ASSERT_TRUE(dlg.DoDataExchange(true));
    EXPECT_EQ(dlg.m_attachEntry, "entry");
    EXPECT_EQ(dlg.m_keySizeIndex, 3);
    // The four values are distinct, so swapping any two fields changes the joined string.
    EXPECT_EQ(dlg.m_encModulus + dlg.m_publicExp + dlg.m_decModulus + dlg.m_privateExp, "AB10001CDEF");
    EXPECT_EQ(dlg.m_plainFile + dlg.m_cipherFile + dlg.m_decryptedFile + dlg.m_encKeyFile + dlg.m_decKeyFile,
              "pcdekdk");
    EXPECT_TRUE(host.messages.empty());
}

// A text at its limit passes; one character more is refused with the
// validation message naming the limit, and the exchange stops at that box.
TEST_F(DialogTest, ExchangeStopsAtTheFirstOverlongText) {
    struct Case {
        int id;
        int limit;
        std::string unit;  // one character
    };
    // The multibyte units show that limits count characters, not bytes.
    const Case cases[] = {
        {IdAttachEntry, 100, "a"}, {IdAttachEntry, 100, "添"}, {IdPublicExp, 520, "F"},
        {IdPrivateExp, 520, "0"},  {IdPlainFile, 128, "x"},    {IdDecKeyFile, 128, "鍵"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FakeHost h;
        CTessarinDlg d(h);
        d.OnInitDialog();
        h.setText(c.id, repeat(c.unit, c.limit));
        // At exactly the limit the exchange must succeed and show no message.
        EXPECT_TRUE(d.DoDataExchange(true));
        EXPECT_TRUE(h.messages.empty());

        h.setText(c.id, repeat(c.unit, c.limit + 1));
        // If the exchange went on past the overlong box, it would copy "later.bin" over the
        // "before" marker. This is skipped when the decryption key box is itself the case under
        // test.
        if (c.id != IdDecKeyFile) h.setText(IdDecKeyFile, "later.bin");
        d.m_decKeyFile = "before";
        EXPECT_FALSE(d.DoDataExchange(true));
        ASSERT_EQ(h.messages.size(), 1u);
        // The message names the failing box's own limit, for example "520" for the exponent boxes.
        EXPECT_EQ(h.messages[0], std::to_string(c.limit) + " 文字以内で入力してください。");
        if (c.id != IdDecKeyFile) {
            EXPECT_EQ(d.m_decKeyFile, "before");  // boxes after it were not taken
        }
    }
}

TEST_F(DialogTest, RadioHandlersSetTheSizeOnly) {
    struct Case {
        void (CTessarinDlg::*handler)();
        int bits;
        const char* text;
    };
    const Case cases[] = {
        {&CTessarinDlg::OnKeySize2048, 2048, "2048"},
        {&CTessarinDlg::OnKeySize1536, 1536, "1536"},
        {&CTessarinDlg::OnKeySize1024, 1024, "1024"},
        {&CTessarinDlg::OnKeySize512, 512, "512"},
    };
    // The KEPT marker shows that the size handlers leave the key boxes alone.
    host.setText(IdEncModulus, "KEPT");
    for (const Case& c : cases) {
        (dlg.*c.handler)();
        EXPECT_EQ(dlg.m_keyBits, c.bits);
        EXPECT_EQ(dlg.m_keyBitsText, c.text);
    }
    EXPECT_EQ(host.text(IdEncModulus), "KEPT");
    // After OnKeySize2048 has run, the index and the checked radio are still at their start
    // values, so the handlers change only m_keyBits and m_keyBitsText.
    EXPECT_EQ(dlg.m_keySizeIndex, 0);
    EXPECT_EQ(host.checked, IdKeySize512);
}

// SelectedKeySize reads host.checked. The cases end on 512 so that the no-radio check below has a
// known prior state.
TEST_F(DialogTest, SelectedKeySizeFollowsTheCheckedRadio) {
    const std::pair<int, int> cases[] = {
        {IdKeySize1024, 1024}, {IdKeySize1536, 1536}, {IdKeySize2048, 2048}, {IdKeySize512, 512}};
    for (auto [radio, bits] : cases) {
        host.checked = radio;
        dlg.SelectedKeySize();
        EXPECT_EQ(dlg.m_keyBits, bits);
        EXPECT_EQ(dlg.m_keyBitsText, std::to_string(bits));
    }
    host.checked = 0;  // none checked: nothing changes
    dlg.SelectedKeySize();
    // 512 is left over from the last case, not reset to a default.
    EXPECT_EQ(dlg.m_keyBits, 512);
    EXPECT_EQ(dlg.m_keyBitsText, "512");
}

// FileNamePart splits only on '/'. A backslash path comes back whole, and a trailing slash gives
// an empty name.
TEST(DialogFileNamePart, TakesTheTextAfterTheLastSlash) {
    const std::pair<std::string, std::string> cases[] = {
        {"RSAkeyEC1.bin", "RSAkeyEC1.bin"},
        {"/home/user/keys/RSAkeyDC1.bin", "RSAkeyDC1.bin"},
        {"./Encrypted/plane.txt", "plane.txt"},
        {"folder/", ""},
        {"", ""},
        {"/鍵/暗号化鍵.bin", "暗号化鍵.bin"},
        {"dir\\name.txt", "dir\\name.txt"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(CTessarinDlg::FileNamePart(path), name) << path;
}

TEST_F(DialogTest, AppendLogKeepsTheExactText) {
    // AppendLog adds no separator and converts no line ends: "\n" and "\r\n" arrive exactly as
    // passed.
    dlg.AppendLog("鍵を作成しました。\n");
    dlg.AppendLog("\r\n");
    dlg.AppendLog("next");
    EXPECT_EQ(host.log, "鍵を作成しました。\n\r\nnext");
}

TEST_F(DialogTest, CancelClosesWithTheCancelResult) {
    // Cancelling ends the dialog through the host with the IdCancel result.
    dlg.OnCancel();
    EXPECT_EQ(host.endedWith, IdCancel);
}

}  // namespace
