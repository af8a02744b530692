#include "bignum/storage.h"

#include <atomic>
#include <climits>
#include <cstdlib>

namespace {
// Atomic: the blocks of one engine call may allocate on several threads.
std::atomic<long> allocationCount{0};
std::atomic<long> failingAllocation{0};

// Counts the request and tells whether the injected fault hits it.
bool injectedFailure() {
    long count = allocationCount.fetch_add(1, std::memory_order_relaxed) + 1;
    long failing = failingAllocation.load(std::memory_order_relaxed);
    return failing != 0 && count == failing;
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
