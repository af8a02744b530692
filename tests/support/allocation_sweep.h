#pragma once
// Allocation-failure sweeps. An operation is run once to count the
// allocations it makes through bignum/storage.h, then again with its 1st, 2nd,
// ... allocation failing. A run that reaches the failing allocation must report
// the failure (an aError of kind 1, or a result code at an entry operation);
// one that never reaches it must complete. The caller checks, inside the run,
// what the failure must leave behind; LeakSanitizer (the sanitizer build)
// checks that nothing is lost on the way out.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "bignum/bignum.h"
#include "bignum/storage.h"
#include "tests/support/fault_injection.h"

// The failing positions tried for an operation that makes `count` allocations:
// all of them up to `limit` runs, else the first limit / 2, then evenly spaced
// ones, and always the last, so the end of the operation is covered too.
inline std::vector<long> sweepPositions(long count, long limit) {
    std::vector<long> positions;
    if (count <= limit) {
        for (long k = 1; k <= count; ++k) positions.push_back(k);
        return positions;
    }
    long head = limit / 2;
    for (long k = 1; k <= head; ++k) positions.push_back(k);
    long step = std::max(1L, (count - head) / (limit - head));
    for (long k = head + step; k < count; k += step) positions.push_back(k);
    positions.push_back(count);
    return positions;
}

// Runs `run` once without a fault, then once per position with that allocation
// failing. `run` returns true when it reported a failure. `prepare`, called
// before each run, rebuilds what the run works on, and `check`, called after it
// with what the run returned, looks at what it left; both run outside the
// injection. Returns the number of allocations of the fault-free run.
inline long sweepAllocations(const std::function<bool()>& run, const std::function<void()>& prepare = [] {},
                             const std::function<void(bool)>& check = [](bool) {}, long limit = 400) {
    prepare();
    long before = storage_faults::allocationsSoFar();
    EXPECT_FALSE(run()) << "the fault-free run reported a failure";
    long count = storage_faults::allocationsSoFar() - before;
    check(false);
    for (long k : sweepPositions(count, limit)) {
        SCOPED_TRACE(::testing::Message() << "allocation " << k << " of " << count << " failing");
        prepare();
        long start = storage_faults::allocationsSoFar();
        bool failed;
        {
            InjectedFault fault(k);
            failed = run();
        }
        // A randomised operation may make fewer allocations this time; only
        // a run that asked for the k-th allocation met the fault.
        bool reached = storage_faults::allocationsSoFar() - start >= k;
        EXPECT_EQ(failed, reached) << (reached ? "a failed allocation went unreported"
                                               : "a failure without a failed allocation");
        check(failed);
    }
    return count;
}

// The byte count an aError of kind 1 must carry for its origin: 32 for the
// fixed four-digit parts (1, 2), 0 for the sized constructor (3), whole digits
// times 8 for every copy or resize (INT_MAX when that does not fit).
inline bool bytesFitOrigin(const aError& e) {
    switch (e.origin) {
        case 1:
        case 2: return e.bytes == 32;
        case 3: return e.bytes == 0;
        default: return e.bytes == INT_MAX || (e.bytes > 0 && e.bytes % 8 == 0);
    }
}

// Runs op; true when it raised an aError, which must be a storage failure with
// one of `origins` and the byte count of its origin. Any other exception fails
// the test.
inline bool raisesStorageFailure(const std::function<void()>& op, const std::vector<int>& origins,
                                 aError* raised = nullptr) {
    try {
        op();
    } catch (const aError& e) {
        EXPECT_EQ(e.kind, 1) << e;
        EXPECT_NE(std::find(origins.begin(), origins.end(), e.origin), origins.end()) << "origin of " << e;
        EXPECT_TRUE(bytesFitOrigin(e)) << e;
        if (raised != nullptr) *raised = e;
        return true;
    } catch (...) {
        ADD_FAILURE() << "an exception other than aError escaped";
        return true;
    }
    return false;
}

// The aError values op raises when its 1st, 2nd, ... allocation fails, every
// allocation of a fault-free run in turn (a sweep as above). `prepare`,
// called before each run outside the injection, rebuilds whatever op works on.
inline std::vector<aError> errorsAtEachAllocation(const std::function<void()>& op,
                                                  const std::function<void()>& prepare = [] {}) {
    std::vector<aError> errors;
    auto run = [&] {
        try {
            op();
        } catch (const aError& e) {
            errors.push_back(e);
            return true;
        }
        return false;
    };
    sweepAllocations(run, prepare, [](bool) {}, LONG_MAX);
    return errors;
}
