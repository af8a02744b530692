// The public exponent the dialog hands to decryption: the encryption key's
// when its modulus box shows the decryption modulus, nothing otherwise.

#include <gtest/gtest.h>

#include "app/dialog/block_calls.h"
#include "app/dialog/control_ids.h"
#include "testing/fake_host.h"

namespace {

TEST(BlockCalls, PublicExponentOnlyForTheSameModulus) {
    struct Case {
        const char* what;
        const char* encModulus;
        const char* publicExp;
        const char* decModulus;
        const char* expected;
    };
    const Case cases[] = {
        {"one key pair", "C1A5", "00010001", "C1A5", "00010001"},
        {"another modulus", "C1A7", "00010001", "C1A5", ""},
        {"no encryption key", "", "", "C1A5", ""},
        {"empty decryption modulus", "C1A5", "00010001", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.texts[IdEncModulus] = c.encModulus;
        host.texts[IdPublicExp] = c.publicExp;
        EXPECT_EQ(publicExponentFor(host, c.decModulus), c.expected);
    }
}

}  // namespace
