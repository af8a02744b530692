#pragma once
// What the file handlers say about sealed (age) files: the message boxes
// that refuse a key, and why a sealed file did not open, as the ending of
// its file line ("ファイル " + name + ending).

#include <string>
#include <string_view>

#include "app/files/age/failure.h"

// A key below 2048 bits neither seals nor opens sealed files.
inline constexpr std::string_view KeyTooSmallToSealMessage = "age形式のファイルには 2048bit 以上の鍵が必要です。\n";
// A decryption key whose public exponent is neither in the window nor one
// that key generators pick: the file's stanza cannot be found without it.
inline constexpr std::string_view SealedPublicKeyUnknownMessage =
    "秘密鍵に対応する公開鍵が分からないため、age形式のファイルを開けません。\n"
    "同じ鍵の(公開)暗号化鍵も読み込んでください。\n";

// Why a sealed file did not open, in four kinds: no stanza for this key, a
// header changed after sealing, a file damaged (at a chunk, counting from
// 1, when the format knows which), or one cut short.
std::string sealedFailureEnding(age::Reason reason, long long chunk);
