#pragma once
// One allocation made to fail (storage_faults), and the aError it raises.
// tests/support/allocation_sweep.h fails every allocation in turn.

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
