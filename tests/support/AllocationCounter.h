// Counts heap allocations made through operator new while a scope is open,
// so that a test can show that a render path allocates nothing.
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

private:
    std::size_t start;
};
