// Fuzz target: encryptBlocks and decryptBlocks with any key texts, key sizes
// and inputs. Every call gives one of the specified result codes and output
// lengths, writes only inside its buffer (AddressSanitizer watches the exact
// allocation) and leaves the bytes after its output zero; hexadecimal keys give
// GMP's blocks; and a real key pair, built here from primes the input chooses,
// decrypts every ciphertext back to its plaintext.

#include <gmpxx.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "rsa/engine.h"
#include "testing/gmp_support.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/block_call.h"
#include "tests/support/rsa_oracle.h"

namespace {

enum class Direction { Encrypt, Decrypt };

// Calls the operation and checks what holds for any key: the result codes and
// output lengths it may give, and zeros from the end of the output to the end
// of its buffer (whose size is fixed by the input length).
void call(BlockCall& c, Direction direction, int keyBits, const std::string& modulus, const std::string& exponent,
          const std::string& input) {
    c.run(direction == Direction::Encrypt ? encryptBlocks : decryptBlocks, keyBits, modulus, exponent, input);
    const int length = static_cast<int>(input.size());
    if (keyBits < 32) {
        FUZZ_CHECK(c.result == ResultKeySize);
        FUZZ_CHECK(c.outLength == BlockCall::UnwrittenLength && !c.outputWritten());
        return;
    }
    FUZZ_CHECK(c.result == ResultOk || c.result == ResultArithmetic || c.result == ResultOther);
    FUZZ_CHECK(c.output != nullptr && c.outputWritten());
    const int inBytes = direction == Direction::Encrypt ? plainBlockBytes(keyBits) : cipherBlockBytes(keyBits);
    const int outBytes = direction == Direction::Encrypt ? cipherBlockBytes(keyBits) : plainBlockBytes(keyBits);
    const int blocks = (length + inBytes - 1) / inBytes;
    FUZZ_CHECK(c.outLength == (c.result == ResultOk ? blocks * outBytes : 0));
    FUZZ_CHECK(c.zeroFrom(c.outLength, outputBufferBytes(length, inBytes)));
}

bool isPlainHex(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

mpz_class hexValue(const std::string& text) { return text.empty() ? mpz_class(0) : mpz_class(text, 16); }

// Key texts straight from the input: anything, up to a modulus of 560 bits
// and an exponent of 160 (an even modulus takes the literal exponentiation,
// a long division per step, which must stay quick).
void arbitraryKeys(FuzzInput& in) {
    Direction direction = in.byte() % 2 ? Direction::Decrypt : Direction::Encrypt;
    int keyBits = static_cast<int>(in.inRange(-40, 600));
    std::string modulus = in.bytes(140).c_str();
    std::string exponent = in.bytes(40).c_str();
    std::string input = in.bytes(static_cast<std::size_t>(4 * std::max(cipherBlockBytes(keyBits), 8)));
    BlockCall c;
    call(c, direction, keyBits, modulus, exponent, input);
    if (keyBits < 32 || !isPlainHex(modulus) || !isPlainHex(exponent)) return;

    // Hexadecimal keys: GMP's blocks, or -3 for a zero modulus.
    mpz_class n = hexValue(modulus), e = hexValue(exponent);
    int cipher = cipherBlockBytes(keyBits), plain = plainBlockBytes(keyBits);
    int inBytes = direction == Direction::Encrypt ? plain : cipher;
    int outBytes = direction == Direction::Encrypt ? cipher : plain;
    if (e == 0) {
        // Every block is 1, whatever the modulus.
        FUZZ_CHECK(c.result == ResultOk);
        for (int at = 0; at < c.outLength; ++at) FUZZ_CHECK(c.output[at] == (at % outBytes == 0 ? 1 : 0));
        return;
    }
    if (n == 0) {
        FUZZ_CHECK(c.result == (input.empty() ? ResultOk : ResultArithmetic));
        return;
    }
    FUZZ_CHECK(c.result == ResultOk);
    FUZZ_CHECK(c.written() == oracleBlocks(input, static_cast<std::size_t>(inBytes),
                                           static_cast<std::size_t>(outBytes), hexOf(e), hexOf(n)));
}

// A prime of `bits` bits (at least 3) from the input: the next prime from a
// start with the top bit set, or nothing when that leaves the bit length.
std::optional<mpz_class> primeFrom(FuzzInput& in, int bits) {
    mpz_class start = 1;
    for (int i = 1; i < bits; ++i) start = start * 2 + (in.byte() & 1);
    mpz_class p;
    mpz_nextprime(p.get_mpz_t(), start.get_mpz_t());
    if (mpz_sizeinbase(p.get_mpz_t(), 2) != static_cast<std::size_t>(bits)) return std::nullopt;
    return p;
}

// A real key pair from two primes the input chooses, with a modulus of 34 to
// 192 bits and keyBits its exact bit length: every block encrypts to GMP's
// ciphertext and decrypts back to the plaintext, zero-padded to whole blocks.
void realKeyPair(FuzzInput& in) {
    int pBits = static_cast<int>(in.inRange(17, 96)), qBits = static_cast<int>(in.inRange(17, 96));
    std::optional<mpz_class> p = primeFrom(in, pBits), q = primeFrom(in, qBits);
    if (!p || !q || *p == *q) return;
    mpz_class n = *p * *q, lambda, e = in.inRange(1, 1 << 20) * 2 + 1, d;
    mpz_lcm(lambda.get_mpz_t(), mpz_class(*p - 1).get_mpz_t(), mpz_class(*q - 1).get_mpz_t());
    while (mpz_invert(d.get_mpz_t(), e.get_mpz_t(), lambda.get_mpz_t()) == 0) e += 2;
    int keyBits = static_cast<int>(mpz_sizeinbase(n.get_mpz_t(), 2));
    int cipher = cipherBlockBytes(keyBits), plain = plainBlockBytes(keyBits);

    // Key texts as the dialog may hold them: upper case, or lower case with
    // leading zeros.
    bool variant = in.byte() % 2;
    auto text = [&](const mpz_class& v) { return variant ? "00" + v.get_str(16) : hexOf(v); };
    std::string input = in.bytes(static_cast<std::size_t>(4 * plain));

    BlockCall encrypted;
    call(encrypted, Direction::Encrypt, keyBits, text(n), text(e), input);
    FUZZ_CHECK(encrypted.result == ResultOk);
    FUZZ_CHECK(encrypted.written() == oracleBlocks(input, static_cast<std::size_t>(plain),
                                                   static_cast<std::size_t>(cipher), hexOf(e), hexOf(n)));
    BlockCall decrypted;
    call(decrypted, Direction::Decrypt, keyBits, text(n), text(d), encrypted.written());
    FUZZ_CHECK(decrypted.result == ResultOk);
    std::string padded = input;
    padded.resize(static_cast<std::size_t>(decrypted.outLength), '\0');
    FUZZ_CHECK(decrypted.written() == padded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    if (in.byte() % 2) {
        realKeyPair(in);
    } else {
        arbitraryKeys(in);
    }
    return 0;
}
