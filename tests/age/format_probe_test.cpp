// Telling an age file from anything else by its first bytes, as they come
// from a pipe: the answer stays open while more bytes could still make it an
// age file, and settles as soon as they cannot.

#include <gtest/gtest.h>

#include "tests/age/age_test_support.h"

namespace {

// Every beginning of a sealed file, binary or armored after white space, is
// either known to be one or still open; never settled as something else.
TEST(FormatProbeTest, EveryBeginningOfASealedFileIsOneOrStillOpen) {
    const std::string starts[] = {
        "age-encryption.org/v1\n-> ssh-rsa",
        " \r\n\t" + std::string(age::ArmorBegin) + "\nYWdl",
    };
    for (const std::string& start : starts) {
        for (std::size_t length = 0; length <= start.size(); ++length) {
            const std::vector<unsigned char> first = bytesOf(start.substr(0, length));
            EXPECT_NE(age::startsLikeAgeFile(first), age::mayBecomeAgeFile(first)) << start.substr(0, length);
        }
    }
}

TEST(FormatProbeTest, OtherBeginningsSettleAsSoonAsTheyDepart) {
    struct Case {
        const char* what;
        std::string first;
    };
    const Case cases[] = {
        {"a block ciphertext's first byte", std::string(1, '\0')},
        {"a letter", "x"},
        {"the version prefix with a wrong letter", "age-encryptioN"},
        {"another armor label", "\n-----BEGIN AGE FILE"},
        {"text after white space", "  hello"},
        {"nothing but white space, as much as is looked at", std::string(age::FormatProbeBytes, ' ')},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> first = bytesOf(c.first);
        EXPECT_FALSE(age::startsLikeAgeFile(first)) << c.what;
        EXPECT_FALSE(age::mayBecomeAgeFile(first)) << c.what;
    }
}

}  // namespace
