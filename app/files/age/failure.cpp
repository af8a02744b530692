/*
 * Builds each Failure's English message from its reason, and keeps the reason, chunk number and
 * detail beside it for front ends that phrase the failure themselves.
 */
#include "app/files/age/failure.h"

namespace age {

namespace {

// Only Damaged and DamagedOrCut use chunk, and only the two malformed reasons use detail. The text
// after the switch covers a value outside the enumeration.
std::string englishText(Reason reason, long long chunk, const std::string& detail) {
    switch (reason) {
        case Reason::NotAgeFile: return "not an age file";
        case Reason::UnsupportedVersion: return "unsupported age version";
        case Reason::MalformedHeader: return "malformed header: " + detail;
        case Reason::MalformedArmor: return "malformed armor: " + detail;
        case Reason::NoMatchingKey: return "no key matches this file";
        case Reason::StanzaChanged: return "the stanza for this key was changed";
        case Reason::HeaderChanged: return "the header was changed (MAC)";
        case Reason::Damaged: return "damaged at chunk " + std::to_string(chunk);
        case Reason::DamagedOrCut: return "damaged at chunk " + std::to_string(chunk) + ", or truncated inside it";
        case Reason::Truncated: return "truncated";
        case Reason::EmptyLastChunk: return "empty last chunk after data";
        case Reason::DataAfterEnd: return "data after the end";
        case Reason::KeyTooSmall: return "RSA keys below 2048 bits cannot seal or open age files";
    }
    return "unknown failure";
}

}  // namespace

// The message is fixed at construction, so what() always matches reason(), chunk() and detail().
Failure::Failure(Reason reason, long long chunk, const std::string& detail)
    : std::runtime_error(englishText(reason, chunk, detail)), reason_(reason), chunk_(chunk), detail_(detail) {}

}  // namespace age
