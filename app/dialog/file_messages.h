#pragma once
// What the file and batch handlers append to the log and show in message
// boxes (texts shared with other handlers are in app/dialog/strings.h). Log lines end
// in "\r\n"; a text ending in a lone "\n" does not break the line in the log.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/files/key_check.h"

// Message boxes.
inline constexpr std::string_view NoKeyMessage = "＜鍵を作る＞ボタンをクリックして\n鍵を作成してください。\n";
inline constexpr std::string_view CipherNotOpenedMessage = "暗文ファイルは開けませんでした。\n";
inline constexpr std::string_view DataNotClosedMessage = "ファイル 'data' は閉じられませんでした。\n";
inline constexpr std::string_view DecryptedNotClosedMessage = "復号化ファイルは閉じられませんでした。\n";
inline constexpr std::string_view TestPlainNotClosedMessage = "エラー：　平文ファイルは閉じられませんでした。\n";
inline constexpr std::string_view TestCipherNotClosedMessage = "エラー：暗文ファイルは閉じられませんでした。\n";
inline constexpr std::string_view TestCipherNotReopenedMessage = "暗文ファイルを再度開く事ができませんでした。\n";
// A key that cannot work, refused before any file is touched.
inline constexpr std::string_view KeyNotHexadecimalMessage = "鍵が16進数ではありません。\n";
inline constexpr std::string_view KeySizeMismatchMessage = "共通法鍵の長さが鍵のビット数に合いません。\n";
inline constexpr std::string_view EvenModulusMessage = "共通法鍵が偶数です。\n";
inline constexpr std::string_view KeyTooLongMessage = "鍵の桁数が鍵のビット数を超えています。\n";
inline constexpr std::string_view ExponentZeroMessage = "指数が 0 の鍵は使えません。\n";
inline constexpr std::string_view ExponentOneMessage = "指数が 1 の鍵は使えません。\n";
inline constexpr std::string_view EvenPublicExponentMessage = "公開鍵が偶数です。\n";
inline constexpr std::string_view NotAKeyPairMessage = "公開鍵と秘密鍵が対になっていません。\n";

// Log texts.
inline constexpr std::string_view EncryptionDoneText = "\r\n暗号化終了。\n\r\n";
inline constexpr std::string_view DecryptionDoneText = "\r\n復号化終了。\n\r\n";
inline constexpr std::string_view PublicExpLabel = "公開鍵   = ";
inline constexpr std::string_view PrivateExpLabel = "秘密鍵   = ";

// Endings of a file line ("ファイル " + name + ending).
inline constexpr std::string_view OpenedEnding = " は開けました。\r\n";
inline constexpr std::string_view NotOpenedEnding = " は開けませんでした。\r\n";
// An input that opened but could not be read to its end (a read error, or a
// file that shrank while read).
inline constexpr std::string_view NotReadEnding = " は読み込めませんでした。\r\n";
inline constexpr std::string_view SameAsInputEnding = " は入力ファイルと同じです。\r\n";
inline constexpr std::string_view TooLargeEnding = " は大きすぎます。\r\n";
inline constexpr std::string_view NotThisKeysCipherEnding = " はこの鍵の暗文ではありません。\r\n";

// The log shows a file's bytes in full up to this many bytes of plaintext;
// past it only the beginning, then one line with the number left out, so the
// log's memory stays bounded whatever the file size.
inline constexpr std::size_t LargestShownText = std::size_t{1} << 20;

// The log line of a block operation's result code: its words and "\r\n";
// empty for success.
std::string blockResultLine(int result);

// Key lines: label, exponent, "\r\n", then "共通法鍵 = ", modulus, "\r\n", "\r\n".
std::string keyLines(std::string_view label, const std::string& exponent, const std::string& modulus);

// The message box for a key or key file that cannot work; empty for
// KeyFault::None.
std::string_view keyFaultMessage(KeyFault fault);

// The plaintext report: "平文長   = " + recordLength + " byte" and two empty
// lines, "平文     = ", then the file's bytes as text and two line ends. The
// text shows at most LargestShownText bytes.
std::string plaintextReport(int recordLength, const unsigned char* bytes, std::size_t count);

// "暗号文(HEX)= ", the hex dump of the bytes, "\r\n", "\r\n". The dump shows
// at most the ciphertext of LargestShownText plaintext bytes at keyBits.
std::string ciphertextReport(const unsigned char* bytes, std::size_t count, int keyBits);

// "復号文   = \r\n", the bytes as text, "\r\n"; at most LargestShownText bytes.
std::string decryptedReport(const unsigned char* bytes, std::size_t count);
