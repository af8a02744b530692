/*
 * Holds the main window's layout as one compile-time table and hands it out by reference. Rows run
 * in tab order, and each label and the group box carries id 0, so code that looks controls up by
 * id can only reach the rows with nonzero ids. The template wraps the array in a span, so adding a
 * control means adding a row and the count follows. mainDialogTemplate returns a namespace-scope
 * constant, so the reference stays valid for the whole program.
 */
#include "app/dialog/dialog_template.h"

#include "app/dialog/control_ids.h"
#include "app/dialog/strings.h"

namespace {

using K = ControlKind;

// The four key-size radios are not adjacent: 2048bit comes after the file encrypt and decrypt
// buttons, so in tab order it is reached well after the other three. Code should find radios
// through their ids, not their position here. A multi-line caption such as the subfolder notes
// needs a rectangle tall enough for its line breaks.
constexpr ControlDefinition MainDialogControls[] = {
    {IdOk, K::DefaultButton, "鍵を保存して終了", {269, 7, 62, 18}},
    {IdCancel, K::Button, "ｷｬﾝｾﾙ", {343, 7, 43, 18}},
    {IdMakeKeys, K::Button, "鍵を作る", {194, 7, 52, 20}},
    {0, K::Label, "暗号化鍵", {7, 41, 30, 10}},
    {0, K::Label, "共通法鍵", {7, 77, 34, 8}},
    {0, K::Label, "公開鍵", {7, 58, 26, 8}},
    {IdEncModulus, K::TextBox, "", {47, 72, 260, 15}},
    {IdPublicExp, K::TextBox, "", {47, 53, 261, 14}},
    {0, K::Label, "復号化鍵", {7, 101, 32, 10}},
    {0, K::Label, "共通法鍵", {7, 138, 32, 10}},
    {0, K::Label, "秘密鍵", {7, 118, 25, 10}},
    {IdDecModulus, K::TextBox, "", {47, 133, 259, 16}},
    {IdPrivateExp, K::TextBox, "", {47, 114, 259, 15}},
    {IdRoundTripTest, K::Button, "暗号化と復号化のテスト", {7, 161, 80, 26}},
    {IdPlainFile, K::TextBox, "", {89, 169, 73, 16}},
    {IdCipherFile, K::TextBox, "", {214, 171, 71, 15}},
    {0, K::Label, "平文", {89, 157, 21, 8}},
    {0, K::Label, "暗文", {216, 155, 15, 9}},
    {IdEncKeyFile, K::TextBox, "", {47, 36, 73, 13}},
    {IdDecKeyFile, K::TextBox, "", {47, 96, 73, 15}},
    {IdLog, K::LogBox, "", {7, 197, 396, 149}},
    {0, K::Label, "(ファイル名)", {127, 38, 43, 8}},
    {0, K::Label, "(ファイル名)", {126, 99, 44, 8}},
    {0, K::Label, "復文", {337, 157, 16, 9}},
    {IdDecryptedFile, K::TextBox, "", {334, 174, 70, 16}},
    {IdLoadEncryptionKey, K::Button, "(公開)暗号化鍵読込", {314, 54, 76, 18}},
    {IdLoadDecryptionKey, K::Button, "(秘密)復号化鍵読込", {315, 111, 76, 17}},
    {IdKeySize512, K::Radio, "512bit", {14, 19, 35, 10}},
    {IdKeySize1024, K::Radio, "1024bit", {55, 19, 36, 10}},
    {IdKeySize1536, K::Radio, "1536bit", {103, 19, 35, 10}},
    {0, K::GroupBox, "鍵のビット数", {7, 7, 182, 24}},
    {IdEncryptFile, K::Button, "暗号化", {171, 177, 36, 18}},
    {IdDecryptFile, K::Button, "復号化", {291, 176, 36, 18}},
    {IdKeySize2048, K::Radio, "2048bit", {150, 19, 37, 10}},
    {IdEncryptFileQuiet, K::Button, "暗号化非表示", {162, 153, 50, 18}},
    {IdDecryptFileQuiet, K::Button, "復号化非表示", {282, 152, 52, 18}},
    {IdAttachEntry, K::TextBox, "", {420, 23, 88, 14}},
    {IdAddAttached, K::Button, "追加", {511, 24, 27, 14}},
    {IdAttachList, K::ListBox, "", {420, 39, 88, 106}},
    {IdDeleteAttached, K::Button, "削除", {511, 46, 27, 14}},
    {IdBrowseAttached, K::Button, "検索", {511, 7, 26, 13}},
    {IdEncryptAttached, K::Button, "暗号化", {421, 155, 52, 18}},
    {IdDecryptAttached, K::Button, "復号化", {480, 155, 46, 18}},
    {0, K::Label, "添付ファイル暗号化復号化", {420, 7, 85, 14}},
    {0, K::Label, "サブフォルダ\n\n\\Encrypted\n\nの中に保存されます。", {422, 182, 44, 60}},
    {0, K::Label, "サブフォルダ\n\n\\Decrypted\n\nの中に保存されます。", {485, 182, 41, 62}},
    // Not in the original template: in the free space between the two load
    // buttons, last in the tab order.
    {IdSealedFormat, K::CheckBox, "age形式で暗号化", {314, 86, 84, 10}},
};

// The dialog is 545 by 355 dialog units with a 9-point font. Dialog units scale with the font, so
// changing the family or point size resizes every control in pixels.
constexpr DialogTemplate MainDialog = {str::WindowCaption, 545, 355, "IPAPGothic", 9, MainDialogControls};

}  // namespace

const DialogTemplate& mainDialogTemplate() { return MainDialog; }
