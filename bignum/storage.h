#pragma once
// The one allocation primitive of the engine. It never throws: a failed request
// gives nullptr, and the caller turns that into its aError (or result code).
// A request of 2^29 digits or more fails without asking the system, since its
// byte count does not fit a 32-bit int.

#include <cstddef>
#include <cstdlib>
#include <memory>

constexpr int MaxDigits = 1 << 29;

// Digit arrays of BigNum: count digits (count >= 1) or nullptr.
double* allocateDigits(int count);
void releaseDigits(double* digits);

// Byte buffers handed to callers of the entry operations (key texts, block
// outputs); they are released with std::free.
void* allocateBytes(std::size_t count);

// The one owner of storage released with std::free: buffers from
// allocateBytes, the engine's outputs, getcwd's text. MallocPtr<char> for a
// text, MallocPtr<unsigned char[]> (MallocBytes) for a byte buffer.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;
using MallocBytes = MallocPtr<unsigned char[]>;

// Byte count reported in aError for a digit request: count * 8, or INT32_MAX
// when that does not fit.
int digitBytes(long long count);

// Fault injection for the tests: every allocation through this file is counted,
// and the n-th one from now (1-based) can be made to fail.
namespace storage_faults {
void failAllocation(long n);  // 0 switches injection off
long allocationsSoFar();      // allocations since the last reset
void reset();                 // counter to 0, injection off
}  // namespace storage_faults
