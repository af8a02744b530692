#pragma once
// RSA numbers as big-endian bytes, the order of SSH, PKCS#1 and OAEP.

#include <span>
#include <vector>

#include "bignum/bignum.h"

namespace age {

// The number whose big-endian bytes these are. Failure: aError for storage.
BigNum numberOfBigEndian(std::span<const unsigned char> bytes);

// |x| as exactly out.size() big-endian bytes; |x| must fit in them.
void writeBigEndian(const BigNum& x, std::span<unsigned char> out);

// |x| in as few big-endian bytes as hold it (none for 0).
std::vector<unsigned char> minimalBigEndian(const BigNum& x);

// Zeroes every digit x holds (OPENSSL_cleanse), before a number that held a
// secret goes.
void wipeNumber(BigNum& x);

// The number of bytes of |x|'s bit length, rounded up.
std::size_t byteLength(const BigNum& x);

}  // namespace age
