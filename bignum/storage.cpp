#include "bignum/storage.h"

#include <climits>
#include <cstdlib>

namespace {
long allocationCount = 0;
long failingAllocation = 0;

// Counts the request and tells whether the injected fault hits it.
bool injectedFailure() {
    ++allocationCount;
    return failingAllocation != 0 && allocationCount == failingAllocation;
}
}  // namespace

double* allocateDigits(int count) {
    if (count < 1 || count >= MaxDigits || injectedFailure()) return nullptr;
    return static_cast<double*>(std::malloc(static_cast<std::size_t>(count) * sizeof(double)));
}

void releaseDigits(double* digits) { std::free(digits); }

void* allocateBytes(std::size_t count) {
    if (injectedFailure()) return nullptr;
    return std::malloc(count == 0 ? 1 : count);
}

int digitBytes(long long count) {
    long long bytes = count * 8;
    return (bytes > INT_MAX || bytes < 0) ? INT_MAX : static_cast<int>(bytes);
}

namespace storage_faults {
void failAllocation(long n) {
    failingAllocation = n == 0 ? 0 : allocationCount + n;
}
long allocationsSoFar() { return allocationCount; }
void reset() {
    allocationCount = 0;
    failingAllocation = 0;
}
}  // namespace storage_faults
