// Counts heap allocations made through operator new while a scope is open,
// so that a test can show that a render path allocates nothing, and keeps
// the largest single one, so that a test can show that a loader never
// allocates what untrusted data claims.
//
//   AllocationCounter counter;
//   renderBlock();
//   EXPECT_EQ(counter.count(), 0);
#pragma once

#include <cstddef>

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;
    // The largest single allocation since the newest counter was opened.
    std::size_t largest() const;

private:
    std::size_t start;
};
