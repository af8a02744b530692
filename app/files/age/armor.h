#pragma once
// ASCII armor: the binary file in strict PEM (RFC 7468, section 3) under the
// label "AGE ENCRYPTED FILE": padded base64 in lines of 64 columns, the last
// one shorter or equal. The reader takes only that form, with LF or CRLF
// line ends and white space before and after the block.

#include <span>
#include <string>

#include "app/files/age/byte_io.h"

namespace age {

inline constexpr char ArmorBegin[] = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr char ArmorEnd[] = "-----END AGE ENCRYPTED FILE-----";

// Whether the first bytes of a file, white space aside, begin the armor.
bool startsWithArmor(std::span<const unsigned char> firstBytes);
// Whether more bytes could still make startsWithArmor true: these are white
// space, then a beginning of the begin line short of all of it.
bool mayBecomeArmor(std::span<const unsigned char> firstBytes);

// Writes the armor of everything written to it into a sink.
class ArmorWriter : public ByteSink {
public:
    // Writes the begin line.
    explicit ArmorWriter(ByteSink& out);
    void write(std::span<const unsigned char> bytes) override;
    // Writes the last line and the end line.
    void finish();

private:
    void writeLine(std::span<const unsigned char> bytes);

    ByteSink& out_;
    unsigned char line_[48];  // the bytes of one full line
    std::size_t filled_ = 0;
};

// Reads the binary file out of its armor. Throws Failure: MalformedArmor
// (detail says how), Truncated (no end line), DataAfterEnd (anything but
// white space after it).
class ArmorReader : public ByteSource {
public:
    // Reads up to the begin line.
    explicit ArmorReader(BufferedSource& in);
    std::size_t read(std::span<unsigned char> out) override;

private:
    // Decodes the next line into decoded_; false at the end line.
    bool decodeLine();
    void checkRest();

    BufferedSource& in_;
    unsigned char decoded_[48];
    std::size_t decodedStart_ = 0;
    std::size_t decodedEnd_ = 0;
    bool lastLineSeen_ = false;  // a line shorter than 64 columns came
    bool ended_ = false;
};

}  // namespace age
