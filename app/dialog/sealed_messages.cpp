/*
 * Turns the reason a sealed file failed to open into the ending of its file line.
 */
#include "app/dialog/sealed_messages.h"

std::string sealedFailureEnding(age::Reason reason, long long chunk) {
    // Only Damaged and DamagedOrCut use the chunk number; the other reasons ignore it.
    const std::string at = " はチャンク " + std::to_string(chunk);
    switch (reason) {
        case age::Reason::NoMatchingKey: return " を開ける鍵がありません (この鍵あてのファイルではありません)。\r\n";
        case age::Reason::StanzaChanged:
        case age::Reason::HeaderChanged: return " のヘッダーが変更されています。\r\n";
        case age::Reason::Damaged: return at + " が壊れています。\r\n";
        case age::Reason::DamagedOrCut: return at + " が壊れているか、その途中で切れています。\r\n";
        case age::Reason::Truncated: return " は途中で切れています。\r\n";
        case age::Reason::KeyTooSmall: return " を開ける鍵がありません (2048bit 以上の鍵が必要です)。\r\n";
        case age::Reason::NotAgeFile:
        case age::Reason::UnsupportedVersion:
        case age::Reason::MalformedHeader:
        case age::Reason::MalformedArmor:
        case age::Reason::EmptyLastChunk:
        // These structural reasons, and any value outside the enum, get the generic damaged
        // ending.
        case age::Reason::DataAfterEnd: break;
    }
    return " は壊れています。\r\n";
}
