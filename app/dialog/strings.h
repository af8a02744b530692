#pragma once
// Every text the dialog shows or writes, other than the control captions of the
// window template (app/dialog/dialog_template.cpp). UTF-8, used byte for byte.

#include "rsa/engine.h"

namespace str {

// Names.
constexpr char AppName[] = "Tessarin";  // title of message boxes
constexpr char WindowCaption[] = "Orvanel";
constexpr char AboutTitle[] = "Tessarin のﾊﾞｰｼﾞｮﾝ情報";
constexpr char AboutText[] =
    "Tessarin Version 1.0\n\n"
    "RSA でファイルを暗号化・復号化するツールです。\n"
    "多倍長演算は独自の実装 (複素整数と FFT による乗算) です。";

// String resources.
constexpr char AboutMenuItem[] = "Tessarin のﾊﾞｰｼﾞｮﾝ情報(&A)...";     // string 101
// The window menu's own items above it, in the window's context menu.
constexpr char WindowMenuMinimize[] = "最小化(&N)";
constexpr char WindowMenuClose[] = "閉じる(&C)";
// String 61716 (0xF114): the class library's own message for a text longer
// than its box allows, in Japanese.
constexpr char TooLongValidation[] = "%1 文字以内で入力してください。";
// String 201, "All files (*.*) |*.*||", in Qt's filter form with the Linux
// pattern: names here often have no dot.
constexpr char AttachedFileFilter[] = "All files (*)";

// Default file names.
constexpr char DefaultPlainFile[] = "plane.txt";
constexpr char DefaultCipherFile[] = "encrypt.enc";
constexpr char DefaultDecryptedFile[] = "decrypt.txt";
constexpr char DefaultEncKeyFile[] = "RSAkeyEC1.bin";
constexpr char DefaultDecKeyFile[] = "RSAkeyDC1.bin";

// Line break of the log pane and of key files.
constexpr char LineEnd[] = "\r\n";

// Making keys.
constexpr char MakingKeys[] = "鍵を作成中です。 しばらくお待ちください。\n";
constexpr char MakingKeysSlowly[] = "乱数を使っていますので遅いこともあります。\n";
constexpr char KeysMade[] = "鍵を作成しました。\n";

// Loading and saving keys.
constexpr char KeyFileInitialName[] = "*.bin";
constexpr char KeyFileFilter[] = "*";
constexpr char KeyFileNotFound[] = "Can not find key file for encryption. \n";
constexpr char BadKeyLength[] = "鍵の長さが不正です。\n";
constexpr char MakeKeysFirst[] = "鍵を作成してください。";
constexpr char FilePrefix[] = "ファイル ";
constexpr char NotWritten[] = " は書き込めませんでした。\n";
// The questions before key files are lost: "はい" goes on, "いいえ" stays.
// %1: the key files that exist with other content, joined by KeyFileJoin.
constexpr char ReplaceKeyFiles[] =
    "鍵ファイル %1 はすでにあり、中身が違います。\n"
    "置き換えると、前の鍵で暗号化したファイルは復号化できなくなります。\n"
    "置き換えますか?";
constexpr char KeyFileJoin[] = " と ";
constexpr char YesButton[] = "はい";
constexpr char NoButton[] = "いいえ";
constexpr char CloseWithUnsavedKeys[] =
    "作った鍵はまだ保存されていません。\n"
    "この鍵で暗号化したファイルは、この鍵がないと復号化できません。\n"
    "保存せずに終了しますか?";

// Long work: the line of a handler stopped by the user, and the progress
// panel of the window.
constexpr char WorkCancelled[] = "処理を中止しました。\r\n";
constexpr char CancelWorkButton[] = "中止";
constexpr char WorkRunning[] = "処理中";
constexpr char WorkCancelling[] = "中止しています…";
constexpr char WorkFiles[] = "ファイル %1 / %2";  // the entry in hand (from 1), files in the batch
constexpr char WorkRate[] = "速度 %1";            // a byte rate such as "1.2 MB/秒"
constexpr char WorkTimeLeft[] = "残り 約 %1";     // a duration such as "1 分 05 秒"
constexpr char WorkTimeUnknown[] = "残り時間を計算中";

// The words for an engine result code (rsa/engine.h), without a line end;
// nullptr for success. Key generation ends them with "\n", the file
// handlers with "\r\n".
inline const char* engineResultWords(int result) {
    switch (result) {
        case ResultOk: return nullptr;
        case ResultNoMemory: return "メモリ不足";
        case ResultAccess: return "アクセスエラー";
        case ResultArithmetic: return "計算エラー";
        case ResultKeySize: return "鍵長不正";
        default: return "その他のエラー";  // ResultOther
    }
}

}  // namespace str
