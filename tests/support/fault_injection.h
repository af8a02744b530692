#pragma once
// Runs an operation with each of its digit allocations made to fail in turn,
// and collects the aError values that escape, so tests can check both the
// values raised and the state left behind. Uses storage_faults.

#include <functional>
#include <ostream>
#include <vector>

#include "bignum/bignum.h"
#include "bignum/storage.h"

inline bool operator==(const aError& a, const aError& b) {
    return a.kind == b.kind && a.origin == b.origin && a.bytes == b.bytes;
}

inline std::ostream& operator<<(std::ostream& out, const aError& e) {
    return out << "{" << e.kind << ", " << e.origin << ", " << e.bytes << "}";
}

// Makes the n-th allocation from now fail for the lifetime of the object.
class InjectedFault {
public:
    explicit InjectedFault(long n) { storage_faults::failAllocation(n); }
    ~InjectedFault() { storage_faults::failAllocation(0); }
    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;
};

// The aError raised by op when its n-th allocation fails; {0, 0, 0} when op
// completes without raising.
inline aError errorWhenAllocationFails(long n, const std::function<void()>& op) {
    InjectedFault fault(n);
    try {
        op();
    } catch (const aError& e) {
        return e;
    }
    return aError{0, 0, 0};
}

// The aError values op raises when its 1st, 2nd, ... allocation fails, up to
// the first run that completes. `prepare`, called before each run outside the
// injection, rebuilds whatever op works on.
inline std::vector<aError> errorsAtEachAllocation(const std::function<void()>& op,
                                                  const std::function<void()>& prepare = [] {}) {
    std::vector<aError> errors;
    for (long n = 1;; ++n) {
        prepare();
        aError e = errorWhenAllocationFails(n, op);
        if (e.kind == 0) return errors;
        errors.push_back(e);
    }
}
