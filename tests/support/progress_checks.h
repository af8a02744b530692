#pragma once
// The progress a handler or a streamed job reports to the in-memory host.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "testing/fake_host.h"

// How far each progress call may go from the one before.
enum class ProgressSteps {
    NeverBack,    // the same count again is allowed
    AlwaysAhead,  // every call counts more than the one before
};

// Every call counts bytes of `total`, moves as `steps` says, and the last one
// reaches the total.
inline void expectByteProgressToTotal(const std::vector<FakeHost::Progress>& calls, long long total,
                                      ProgressSteps steps) {
    ASSERT_FALSE(calls.empty());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].unit, WorkUnit::Bytes);
        EXPECT_EQ(calls[i].total, total);
        if (i == 0) continue;
        if (steps == ProgressSteps::AlwaysAhead)
            EXPECT_LT(calls[i - 1].done, calls[i].done) << "call " << i;
        else
            EXPECT_LE(calls[i - 1].done, calls[i].done) << "call " << i;
    }
    EXPECT_EQ(calls.back().done, total);
}
