// OpenSSH public key lines: our own line reads back, and lines that are not
// an RSA public key are refused with the reason.

#include <gtest/gtest.h>

#include "app/files/age/base64.h"
#include "app/files/age/ssh_wire.h"
#include "tests/age/age_test_support.h"

namespace {

// Builds a public key line from any blob, with padded base64 and no comment, so that damaged blobs
// can be tested.
std::string lineOfBlob(const std::string& blob) { return "ssh-rsa " + age::encodeBase64Padded(bytesOf(blob)); }

TEST(SshKeyTest, ReadsBackItsOwnLineWithOrWithoutAComment) {
    const AgeTestKey& key = ageTestKey(2048);
    // Each line must give back the same modulus and exponent: one with a comment, one without, and
    // one with leading spaces, a comment containing spaces and a trailing CRLF.
    for (const std::string& line : {age::sshRsaLine(key.publicKey, "tessarin"), age::sshRsaLine(key.publicKey, ""),
                                    "  " + age::sshRsaLine(key.publicKey, "a b c") + "\r\n"}) {
        const age::SshKeyLine parsed = age::parseSshRsaLine(line);
        ASSERT_TRUE(parsed.key) << parsed.reason;
        EXPECT_TRUE(parsed.key->modulus == key.publicKey.modulus);
        EXPECT_TRUE(parsed.key->exponent == key.publicKey.exponent);
    }
    // The blob starts with the 4-byte length of "ssh-rsa", 00 00 00 07. Three zero bytes encode to
    // "AAAA".
    EXPECT_EQ(age::sshRsaLine(key.publicKey, "tessarin").substr(0, 12), "ssh-rsa AAAA");
}

// Leading zero bytes are dropped and a zero is put back before a set top bit. {00 80 01} is
// written with length 3 as 00 80 01, 7F with length 1, and an empty value with length 0. The
// reader gives back the magnitudes without the added zero.
TEST(SshKeyTest, WritesMpintsWithAZeroByteBeforeASetTopBit) {
    std::string wire;
    const unsigned char high[] = {0x00, 0x80, 0x01};
    const unsigned char low[] = {0x7F};
    age::appendSshMpint(wire, high);
    age::appendSshMpint(wire, low);
    age::appendSshMpint(wire, {});
    EXPECT_EQ(wire, std::string("\0\0\0\x03\0\x80\x01\0\0\0\x01\x7f\0\0\0\0", 16));
    age::SshWireReader reader(wire);
    EXPECT_EQ(reader.readPositiveMpint(), (Bytes{0x80, 0x01}));
    EXPECT_EQ(reader.readPositiveMpint(), (Bytes{0x7F}));
    EXPECT_EQ(reader.readPositiveMpint(), Bytes{});
    EXPECT_TRUE(reader.atEnd());
}

TEST(SshKeyTest, RefusesLinesThatAreNotAnRsaPublicKey) {
    const AgeTestKey& key = ageTestKey(2048);
    const std::string blob = age::sshRsaBlob(key.publicKey);
    std::string otherType;
    age::appendSshString(otherType, "ssh-dss");
    // Eleven bytes are skipped, the 4-byte length and the 7 characters of "ssh-rsa". This keeps
    // the key's numbers under another type name.
    otherType += blob.substr(11);
    std::string negative;
    age::appendSshString(negative, "ssh-rsa");
    // The exponent 0x80 has its top bit set and no zero byte before it, so it reads as negative.
    age::appendSshString(negative, "\x80");
    age::appendSshString(negative, "\x01");
    std::string zeroModulus;
    age::appendSshString(zeroModulus, "ssh-rsa");
    age::appendSshString(zeroModulus, "\x03");
    // An empty mpint is a modulus of zero.
    age::appendSshString(zeroModulus, "");
    struct Case {
        std::string line;
        std::string reason;
    };
    const Case cases[] = {
        {"", "an empty line, not an ssh-rsa key"},
        {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIE", "not an ssh-rsa key (ssh-ed25519)"},
        {"ssh-rsa", "the ssh-rsa line has no key data"},
        {"ssh-rsa AAAA!", "the ssh-rsa key is not canonical base64"},
        {lineOfBlob(blob).substr(0, lineOfBlob(blob).size() - 1), "the ssh-rsa key is not canonical base64"},
        {lineOfBlob(otherType), "the ssh-rsa key's data is not an RSA public key"},
        {lineOfBlob(negative), "the ssh-rsa key's data is not an RSA public key"},
        {lineOfBlob(zeroModulus), "the ssh-rsa key's data is not an RSA public key"},
        {lineOfBlob(blob + "x"), "the ssh-rsa key's data is not an RSA public key"},
        {lineOfBlob(blob.substr(0, blob.size() - 1)), "the ssh-rsa key's data is not an RSA public key"},
    };
    for (const Case& c : cases) {
        const age::SshKeyLine parsed = age::parseSshRsaLine(c.line);
        EXPECT_FALSE(parsed.key) << c.line;
        EXPECT_EQ(parsed.reason, c.reason) << c.line;
    }
}

}  // namespace
