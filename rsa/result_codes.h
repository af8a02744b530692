#pragma once
// The result code of an entry operation for a failure raised inside the engine.

#include <exception>

#include "bignum/bignum.h"
#include "rsa/engine.h"

// kind 1 -> -1 (storage), 2 -> -2, 3 or 4 -> -3 (zero modulus), any other -> -5.
int resultCodeOf(const aError& error);

// The one rule for every exception an entry operation catches: an aError by
// its kind, std::bad_alloc as -1 (storage), anything else as -5 (other).
// A null exception_ptr gives 0.
int resultCodeOf(std::exception_ptr failure);
