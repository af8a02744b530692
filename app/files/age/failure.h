#pragma once
// Why a file cannot be sealed or opened. Each failure has its own reason, so
// that each front end can say it in its own language; what() is the English
// text of the command line.

#include <stdexcept>
#include <string>

namespace age {

enum class Reason {
    NotAgeFile,         // the first line is no age version line
    UnsupportedVersion, // an age version other than v1
    MalformedHeader,    // the header breaks the format's syntax (detail says how)
    MalformedArmor,     // the armor breaks strict PEM (detail says how)
    NoMatchingKey,      // no stanza is addressed to the key
    StanzaChanged,      // the key's stanza is there but does not decrypt
    HeaderChanged,      // the header's MAC does not match
    Damaged,            // a chunk does not authenticate
    DamagedOrCut,       // a short chunk does not authenticate: damaged, or the file ends inside it
    Truncated,          // the file ends before its final chunk
    EmptyLastChunk,     // an empty final chunk after data
    DataAfterEnd,       // bytes after the final chunk or the armor's end
    KeyTooSmall,        // an RSA modulus below 2048 bits
};

class Failure : public std::runtime_error {
public:
    // chunk is the chunk's number, counting from 1 (Damaged, DamagedOrCut);
    // detail completes the malformed reasons.
    explicit Failure(Reason reason, long long chunk = 0, const std::string& detail = {});

    Reason reason() const { return reason_; }
    long long chunk() const { return chunk_; }
    const std::string& detail() const { return detail_; }

private:
    Reason reason_;
    long long chunk_;
    std::string detail_;
};

}  // namespace age
