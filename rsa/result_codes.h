#pragma once
// The result code of an entry operation for a failure raised inside the engine.

#include "bignum/bignum.h"
#include "rsa/engine.h"

// kind 1 -> -1 (storage), 2 -> -2, 3 or 4 -> -3 (zero modulus), any other -> -5.
inline int resultCodeOf(const aError& error) {
    switch (error.kind) {
        case 1: return ResultNoMemory;
        case 2: return ResultAccess;
        case 3:
        case 4: return ResultArithmetic;
        default: return ResultOther;
    }
}
