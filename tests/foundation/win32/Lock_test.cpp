#include "foundation/Lock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(LockWin32, AbandonedMutexCountsAsAcquired)
{
    Lock_c lock;
    bool took = false;
    // The thread ends while it owns the mutex: the system marks it abandoned.
    std::thread([&] { took = lock.lock(); }).join();
    ASSERT_TRUE(took);
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
    EXPECT_TRUE(lock.lock());
    lock.unlock();
}

} // namespace
