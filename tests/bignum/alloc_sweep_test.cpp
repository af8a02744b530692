// Every arithmetic operation of the number record with each of its allocations
// failing in turn: the failure comes out as aError {1, origin, bytes} with an
// origin that operation may raise, operands stay as they were, in-place forms
// change their target only through the final assignment, and (in the
// sanitizer build) nothing leaks.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "bignum/random.h"
#include "tests/support/digit_views.h"
#include "tests/support/allocation_sweep.h"

namespace {

// Operands of several shapes: complex and negative, plain and long, complex
// with the other signs, and one whose allocation is larger than its value.
struct Operands {
    BigNum a = complexDigits(5, {1, 2, 3, 4, 65535}, 3, {7, 8, 9});
    BigNum b = plainDigits({65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 1});
    BigNum c = complexDigits(2, {9, 65535}, 6, {1, 0, 0, 0, 0, 3});
    BigNum wide = complexDigits(16, {5}, 12, {});
    Operands() {
        a.reSign = -1;
        c.imSign = -1;
        wide.isComplex = 0;
    }
};

// A free operation: it may raise only the listed origins and must leave every
// operand as it was, whether it fails or not.
struct FreeCase {
    std::string name;
    std::vector<int> origins;
    std::function<void(const Operands&)> op;
};

void sweepFreeCase(const FreeCase& c) {
    SCOPED_TRACE(c.name);
    Operands operands;
    const Operands before;
    auto run = [&] { return raisesStorageFailure([&] { c.op(operands); }, c.origins); };
    auto check = [&](bool) {
        EXPECT_TRUE(sameRecord(operands.a, before.a));
        EXPECT_TRUE(sameRecord(operands.b, before.b));
        EXPECT_TRUE(sameRecord(operands.c, before.c));
        EXPECT_TRUE(sameRecord(operands.wide, before.wide));
    };
    sweepAllocations(run, [] {}, check);
}

TEST(AllocationSweep, FreeOperationsReportEveryFailureAndKeepTheirOperands) {
    const std::vector<uint16_t> words = {1, 2, 3, 4, 5};
    const FreeCase cases[] = {
        {"default", {1}, [](const Operands&) { BigNum x; }},
        {"int", {2}, [](const Operands&) { BigNum x(-70000); }},
        {"sized", {3}, [](const Operands&) { BigNum x(9, 0, 5, 0); }},
        {"words", {5, 1}, [&](const Operands&) { BigNum x(words.data(), 5); }},
        {"text real", {5}, [](const Operands&) { BigNum x("-123456789ABCDEF0123"); }},
        {"text complex", {5}, [](const Operands&) { BigNum x("1234-ABCDEF0123456i"); }},
        {"copy", {6}, [](const Operands& o) { BigNum x(o.a); }},
        {"shift left", {6, 7}, [](const Operands& o) { BigNum x = o.a << 37; }},
        {"shift right", {6}, [](const Operands& o) { BigNum x = o.b >> 21; }},
        {"shift right negative count", {6, 7}, [](const Operands& o) { BigNum x = o.b >> -40; }},
        {"shift right past the end", {6, 2}, [](const Operands& o) { BigNum x = o.c >> 1000; }},
        {"sum", {1, 3, 6, 7}, [](const Operands& o) { BigNum x = o.a + o.b; }},
        {"sum complex", {1, 3, 6, 7}, [](const Operands& o) { BigNum x = o.a + o.c; }},
        {"sum with itself", {1, 3, 6, 7}, [](const Operands& o) { BigNum x = o.b + o.b; }},
        {"difference", {1, 3, 6, 7}, [](const Operands& o) { BigNum x = o.c - o.a; }},
        {"difference plain", {1, 3, 6, 7}, [](const Operands& o) { BigNum x = o.wide - o.b; }},
        {"product plain", {1, 3, 6, 7, 10}, [](const Operands& o) { BigNum x = o.b * o.wide; }},
        {"product complex", {1, 3, 6, 7, 10}, [](const Operands& o) { BigNum x = o.a * o.c; }},
        {"product complex swapped", {1, 3, 6, 7, 10}, [](const Operands& o) { BigNum x = o.c * o.a; }},
        {"product one complex", {1, 3, 6, 7, 10}, [](const Operands& o) { BigNum x = o.b * o.a; }},
        {"product other complex", {1, 3, 6, 7, 10}, [](const Operands& o) { BigNum x = o.c * o.b; }},
        {"square", {1, 3, 6, 7, 10}, [](const Operands& o) { BigNum x = o.a * o.a; }},
        {"random digits", {3}, [](const Operands&) { BigNum x = randomDigits(9); }},
        {"random four digits", {1}, [](const Operands&) { BigNum x = randomFourDigits(); }},
    };
    for (const FreeCase& c : cases) sweepFreeCase(c);
}

// The complex product takes a different combination for each pair of signs.
TEST(AllocationSweep, ComplexProductsOfEverySignPairReportEveryFailure) {
    for (int signs = 0; signs < 16; ++signs) {
        FreeCase c{"signs " + std::to_string(signs), {1, 3, 6, 7, 10}, [signs](const Operands& o) {
                       BigNum x(o.a), y(o.c);
                       x.reSign = signs & 1 ? -1 : 1;
                       x.imSign = signs & 2 ? -1 : 1;
                       y.reSign = signs & 4 ? -1 : 1;
                       y.imSign = signs & 8 ? -1 : 1;
                       BigNum p = x * y;
                   }};
        sweepFreeCase(c);
    }
}

// An operation on a target: outside the final assignment (origin 10) a failure
// leaves the target exactly as it was; in it, the assignment's own partial
// state (one part emptied). The target stays usable either way.
struct InPlaceCase {
    std::string name;
    std::vector<int> origins;
    std::function<void(BigNum&)> op;
    // Forms whose target field changes before any allocation (negation's flip,
    // resize setting isComplex) say what that change is.
    std::function<void(BigNum&)> changeBeforeFailure = [](BigNum&) {};
};

void sweepInPlaceCase(const InPlaceCase& c, const BigNum& start) {
    SCOPED_TRACE(c.name);
    BigNum target;
    BigNum expectedOnFailure(start);
    c.changeBeforeFailure(expectedOnFailure);
    aError raised{0, 0, 0};
    auto run = [&] { return raisesStorageFailure([&] { c.op(target); }, c.origins, &raised); };
    auto check = [&](bool failed) {
        if (!failed) return;
        if (raised.origin != 10) {
            EXPECT_TRUE(sameRecord(target, expectedOnFailure));
        } else {
            EXPECT_TRUE(target.reLen == 0 || target.imLen == 0);
        }
    };
    // Each run starts by assigning over what the last one left: the target
    // stays assignable, and LeakSanitizer sees that nothing of it was lost.
    sweepAllocations(run, [&] { target = start; }, check);
}

TEST(AllocationSweep, InPlaceFormsChangeTheTargetOnlyByTheirFinalAssignment) {
    const Operands o;
    const BigNum two(2);
    const InPlaceCase cases[] = {
        {"assignment", {10}, [&](BigNum& x) { x = o.a; }},
        {"plus assign", {1, 3, 6, 7, 10}, [&](BigNum& x) { x += o.b; }},
        {"minus assign", {1, 3, 6, 7, 10}, [&](BigNum& x) { x -= o.c; }},
        {"plus assign itself", {1, 3, 6, 7, 10}, [](BigNum& x) { x += x; }},
        {"minus assign itself", {1, 3, 6, 7, 10}, [](BigNum& x) { x -= x; }},
        {"postfix increment", {1, 2, 3, 6, 7, 10}, [](BigNum& x) { x++; }},
        {"postfix decrement", {1, 2, 3, 6, 7, 10}, [](BigNum& x) { x--; }},
        {"shift left assign", {6, 7, 10}, [](BigNum& x) { x <<= 33; }},
        {"shift right assign", {6, 10}, [](BigNum& x) { x >>= 17; }},
        {"resize", {7}, [](BigNum& x) { x.resize(21, 2); }, [](BigNum& x) { x.isComplex = 1; }},
        {"trim", {7}, [](BigNum& x) { x.trim(); }, [](BigNum& x) { x.isComplex = 1; }},
        {"normalize", {7, 2}, [](BigNum& x) { x.normalize(); }},
        {"negation", {6}, [](BigNum& x) { BigNum y = -x; },
         [](BigNum& x) {
             x.reSign = -x.reSign;
             x.imSign = -x.imSign;
         }},
    };
    for (const BigNum* start : {&o.a, &o.wide}) {
        for (const InPlaceCase& c : cases) sweepInPlaceCase(c, *start);
    }
}

}  // namespace
