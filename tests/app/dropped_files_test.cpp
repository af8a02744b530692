// Files dropped on the window, through the in-memory host: the list takes one
// entry per file as "追加" would, a file-name box takes the path, and paths
// longer than the box's typing limit are refused with the validation message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialog/control_ids.h"
#include "app/dialog/tessarin_dlg.h"
#include "testing/fake_host.h"

namespace {

struct DropTest : testing::Test {
    FakeHost host;
    CTessarinDlg dlg{host};
    void SetUp() override { ASSERT_TRUE(dlg.OnInitDialog()); }
};

// A path of exactly `characters` characters: a folder, then a name padded with
// the given one-character unit (ASCII, or a three-byte kana).
std::string pathOfLength(int characters, const std::string& unit = "a") {
    std::string path = "/d/";
    for (int i = 3; i < characters; ++i) path += unit;
    return path;
}

TEST_F(DropTest, ListTakesOneEntryPerFileInOrderAndLeavesTheEntryBox) {
    host.list = {"first"};
    host.setText(IdAttachEntry, "typed");
    dlg.OnDropAttached({"/home/u/a.txt", "/home/u/写真.jpg", "/tmp/b"});
    EXPECT_EQ(host.list, (std::vector<std::string>{"first", "/home/u/a.txt", "/home/u/写真.jpg", "/tmp/b"}));
    EXPECT_EQ(host.text(IdAttachEntry), "typed");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.log.empty());
}

TEST_F(DropTest, ListRefusesPathsOverTheEntryLimitOnceAndTakesTheRest) {
    const struct {
        std::string path;
        bool taken;
    } cases[] = {
        {pathOfLength(100), true},
        {pathOfLength(100, "ア"), true},
        {pathOfLength(101), false},
        {pathOfLength(101, "ア"), false},
        {pathOfLength(4096), false},
    };
    std::vector<std::string> dropped, expected;
    for (const auto& c : cases) {
        dropped.push_back(c.path);
        if (c.taken) expected.push_back(c.path);
    }
    dlg.OnDropAttached(dropped);
    EXPECT_EQ(host.list, expected);
    EXPECT_EQ(host.messages, std::vector<std::string>{"100 文字以内で入力してください。"});
}

TEST_F(DropTest, EachFileNameBoxTakesTheDroppedPath) {
    for (int id : FileNameBoxes) {
        const std::string path = "/home/u/" + std::to_string(id) + "/名前.bin";
        dlg.OnDropFileName(id, path);
        EXPECT_EQ(host.text(id), path) << id;
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.list.empty());
}

TEST_F(DropTest, FileNameBoxRefusesAPathOverItsLimit) {
    dlg.OnDropFileName(IdPlainFile, pathOfLength(128, "ア"));
    EXPECT_EQ(host.text(IdPlainFile), pathOfLength(128, "ア"));
    EXPECT_TRUE(host.messages.empty());
    dlg.OnDropFileName(IdCipherFile, pathOfLength(129));
    EXPECT_EQ(host.text(IdCipherFile), "encrypt.enc");
    EXPECT_EQ(host.messages, std::vector<std::string>{"128 文字以内で入力してください。"});
}

TEST_F(DropTest, OtherBoxesIgnoreADrop) {
    for (int id : {IdEncModulus, IdPublicExp, IdDecModulus, IdPrivateExp, IdAttachEntry, IdLog}) {
        const std::string before = host.text(id);
        dlg.OnDropFileName(id, "/home/u/a.txt");
        EXPECT_EQ(host.text(id), before) << id;
    }
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
