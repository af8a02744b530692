// The byte form of the real part: digit i is bytes 2i (low) and 2i + 1 (high).

#include "bignum/bignum.h"

int BigNum::toBytes(unsigned char* out) const {
    for (int i = 0; i < reLen; ++i) {
        int64_t v = digitValue(re[i]);
        out[2 * i] = static_cast<unsigned char>(v & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    }
    return 2 * (reTop() + 1);
}
