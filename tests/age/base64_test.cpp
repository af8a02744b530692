// Strict base64: the RFC 4648 vectors both ways, and every non-canonical or
// foreign form refused.

#include <gtest/gtest.h>

#include "app/files/age/base64.h"
#include "tests/age/age_test_support.h"

namespace {

// One test vector in its three forms: raw bytes, unpadded base64 and padded base64.
struct Base64Vector {
    const char* bytes;
    const char* unpadded;
    const char* padded;
};

TEST(Base64Test, EncodesAndDecodesTheRfcVectors) {
    // These are the RFC 4648 vectors, plus two byte strings that bring in the '/' and '+'
    // characters. bytesOf stops at a NUL, so none of the strings contains one.
    const Base64Vector vectors[] = {
        {"", "", ""},           {"f", "Zg", "Zg=="},          {"fo", "Zm8", "Zm8="},
        {"foo", "Zm9v", "Zm9v"}, {"foob", "Zm9vYg", "Zm9vYg=="}, {"fooba", "Zm9vYmE", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79", "//79"}, {"\xfb\xff", "+/8", "+/8="},
    };
    // Each vector is encoded both ways and decoded both ways, so each direction is checked in both
    // forms.
    for (const Base64Vector& v : vectors) {
        const std::vector<unsigned char> bytes = bytesOf(v.bytes);
        EXPECT_EQ(age::encodeBase64Unpadded(bytes), v.unpadded);
        EXPECT_EQ(age::encodeBase64Padded(bytes), v.padded);
        EXPECT_EQ(age::decodeBase64Unpadded(v.unpadded), bytes) << v.unpadded;
        EXPECT_EQ(age::decodeBase64Padded(v.padded), bytes) << v.padded;
    }
}

TEST(Base64Test, RefusesWhatIsNotCanonical) {
    struct Case {
        const char* text;
        const char* why;
    };
    // 'g' has value 32, whose low four bits are zero, while 'h' is 33. In "Zh" those four bits are
    // dropped when only one byte is decoded, so a nonzero value there is refused.
    const Case unpadded[] = {
        {"Zh", "unused bits set"}, {"Zm9", "unused bits set"}, {"Z", "a length of 4k+1"},
        {"Zg==", "padding"},       {"Zg=", "padding"},         {"Zm9v\n", "a line feed"},
        {"Zm 9v", "a space"},      {"Zm9-", "the URL alphabet"}, {"Zm9_", "the URL alphabet"},
    };
    for (const Case& c : unpadded) EXPECT_FALSE(age::decodeBase64Unpadded(c.text)) << c.text << ": " << c.why;
    // "Z===" is refused because a single character cannot hold a whole byte, even though the group
    // has four characters.
    const Case padded[] = {
        {"Zg", "padding missing"}, {"Zg=", "padding short"}, {"Zg===", "padding too long"},
        {"Zh==", "unused bits set"}, {"Z===", "three padding characters"}, {"Zg=A", "padding inside"},
        {"Zm8=Zm8=", "padding in the middle"},
    };
    for (const Case& c : padded) EXPECT_FALSE(age::decodeBase64Padded(c.text)) << c.text << ": " << c.why;
}

}  // namespace
