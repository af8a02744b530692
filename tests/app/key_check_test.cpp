// The one key check both front ends use, at its boundaries, and the pair
// check by a random block.

#include <gtest/gtest.h>

#include <string>

#include "app/files/key_check.h"
#include "app/files/parsed_key.h"
#include "testing/test_keys.h"

namespace {

// A hexadecimal text of exactly `bits` bits (bits >= 1), odd: a top digit
// of 1, 3, 7 or F, then Fs.
std::string oddOfBits(int bits) {
    // Indexed by bits % 4 so the top digit carries the bits left over after the whole Fs. 505 bits
    // gives '1' and then 126 Fs (1 + 504 bits); 512 gives 'F' and then 127 Fs. The last digit is
    // odd in every case.
    const char tops[] = {'F', '1', '3', '7'};
    return std::string(1, tops[bits % 4]) + std::string(static_cast<std::size_t>((bits - 1) / 4), 'F');
}

TEST(KeyCheck, TheModulusMustHaveMoreThanBMinusOneBytesAndAtMostBBytes) {
    struct Case {
        int keyBits, modulusBits;
        KeyFault fault;
    };
    // For 512 bits a block is 64 bytes. 504 bits is exactly 63 bytes and fails, 505 is the
    // smallest size that passes, and 513 spills into a 65th byte.
    const Case cases[] = {
        {512, 504, KeyFault::ModulusSize}, {512, 505, KeyFault::None}, {512, 512, KeyFault::None},
        {512, 513, KeyFault::ModulusSize}, {2048, 2040, KeyFault::ModulusSize}, {2048, 2048, KeyFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyBits) + " bits, modulus of " + std::to_string(c.modulusBits));
        EXPECT_EQ(keyFault(c.keyBits, KeyRole::Public, "10001", oddOfBits(c.modulusBits)), c.fault);
    }
}

TEST(KeyCheck, TheRoleDecidesWhetherAnEvenExponentWorks) {
    const std::string n = oddOfBits(512);
    struct Case {
        const char* exponent;
        KeyFault asPublic, asPrivate;
    };
    // Leading zeros do not change the value, so "0001" is one and "0000" is zero for either role.
    // Only the public role refuses an even exponent.
    const Case cases[] = {
        {"10001", KeyFault::None, KeyFault::None},
        {"10000", KeyFault::EvenPublicExponent, KeyFault::None},
        {"2", KeyFault::EvenPublicExponent, KeyFault::None},
        {"0001", KeyFault::ExponentOne, KeyFault::ExponentOne},
        {"0000", KeyFault::ExponentZero, KeyFault::ExponentZero},
        {"3", KeyFault::None, KeyFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exponent);
        EXPECT_EQ(keyFault(512, KeyRole::Public, c.exponent, n), c.asPublic);
        EXPECT_EQ(keyFault(512, KeyRole::Private, c.exponent, n), c.asPrivate);
    }
}

// b/4 characters is the longest key text, leading zeros counted.
TEST(KeyCheck, KeyTextsHoldAtMostAQuarterOfTheKeyBitsInCharacters) {
    const std::string n = oddOfBits(512);
    // 128 characters, a quarter of 512, is the limit even when all but one are zeros. The modulus
    // with one leading zero fails on length though its value is unchanged.
    EXPECT_EQ(keyFault(512, KeyRole::Private, std::string(127, '0') + "3", n), KeyFault::None);
    EXPECT_EQ(keyFault(512, KeyRole::Private, std::string(128, '0') + "3", n), KeyFault::ExponentTooLong);
    EXPECT_EQ(keyFault(512, KeyRole::Private, "3", "0" + n), KeyFault::ModulusTooLong);
    // One trailing space makes a text not hexadecimal, and an empty modulus is refused the same
    // way.
    EXPECT_EQ(keyFault(512, KeyRole::Private, "3 ", n), KeyFault::ExponentNotHexadecimal);
    EXPECT_EQ(keyFault(512, KeyRole::Private, "3", ""), KeyFault::ModulusNotHexadecimal);
    // Lowercase digits are accepted. This modulus is 128 characters with a top digit of 1, so 509
    // bits, and it ends in an odd digit.
    EXPECT_EQ(keyFault(512, KeyRole::Private, "abcdef", "1" + n.substr(1, 126) + "d"), KeyFault::None);
}

TEST(KeyCheck, APairIsFoundByARandomBlockThroughBothKeys) {
    const TestKey& key = testKey512();
    const TestKey& big = testKey2048();
    auto parsed = [](const TestKey& k, KeyRole role, const std::string& exponent, const std::string& modulus) {
        return ParsedKey::parse(k.bits, role, exponent, modulus).key;
    };
    const auto publicKey = parsed(key, KeyRole::Public, key.publicExp, key.modulus);
    ASSERT_TRUE(publicKey);
    EXPECT_EQ(pairFault(*publicKey, *parsed(key, KeyRole::Private, key.privateExp, key.modulus)), KeyFault::None);
    std::string otherD = key.privateExp;
    // Sets the last digit to '1' or '3', whichever it is not, giving another exponent on the same
    // modulus.
    otherD.back() = otherD.back() == '1' ? '3' : '1';
    EXPECT_EQ(pairFault(*publicKey, *parsed(key, KeyRole::Private, otherD, key.modulus)), KeyFault::NotInverse);
    EXPECT_EQ(pairFault(*publicKey, *parsed(key, KeyRole::Private, key.publicExp, key.modulus)), KeyFault::NotInverse);
    EXPECT_EQ(pairFault(*publicKey, *parsed(big, KeyRole::Private, big.privateExp, big.modulus)),
              KeyFault::SizesDiffer);
    std::string otherN = key.modulus;
    // One changed digit keeps the size but breaks the shared modulus, which is a fault of its own,
    // not NotInverse.
    otherN[10] = otherN[10] == 'F' ? 'E' : 'F';
    EXPECT_EQ(pairFault(*publicKey, *parsed(key, KeyRole::Private, key.privateExp, otherN)), KeyFault::ModuliDiffer);
}

}  // namespace
