/*
 * Checks Lock_c as a lock its owner may take again and again, whose lock() waits only so long
 * while another thread holds it, and LockHolder_c as its scoped form. OtherThreadHolder takes the
 * lock on a second thread and keeps it until it is destroyed. Short-lived threads that try the
 * lock are joined before their flag is read.
 */
#include "foundation/Lock.h"
#include "foundation/SystemTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Holds a lock on its own thread until told to let go.
class OtherThreadHolder {
public:
    explicit OtherThreadHolder(Lock_c& lock)
        : thread([this, &lock] {
              took = lock.lock();
              // Stored after took, so once the constructor sees taken the caller can read took.
              taken.store(true);
              while (!release.load())
                  sleepMs(1);
              if (took)
                  lock.unlock();
          })
    {
        while (!taken.load())
            sleepMs(1);
    }
    ~OtherThreadHolder()
    {
        // Without this the thread's wait loop never ends and join blocks.
        release.store(true);
        thread.join();
    }
    bool took = false;

private:
    std::atomic<bool> taken{false};
    std::atomic<bool> release{false};
    std::thread thread;
};

TEST(Lock, IsRecursiveForItsOwner)
{
    Lock_c lock;
    ASSERT_TRUE(lock.isValid());
    EXPECT_TRUE(lock.lock());
    EXPECT_TRUE(lock.lock());
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
    lock.unlock();
    lock.unlock();
    // Released as often as taken: another thread gets it at once.
    bool otherGot = false;
    std::thread([&] {
        otherGot = lock.tryLock();
        if (otherGot)
            lock.unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(Lock, HeldElsewhereTryLockFailsAtOnceAndLockGivesUpAfterFiveSeconds)
{
    Lock_c lock;
    OtherThreadHolder holder(lock);
    ASSERT_TRUE(holder.took);

    std::uint32_t start = getMilliseconds();
    EXPECT_FALSE(lock.tryLock());
    EXPECT_LT(getMilliseconds() - start, 1000u);

    start = getMilliseconds();
    // The other thread still holds the lock, so lock() gives up; the bounds accept a wait from 4.9
    // s to just under 30 s.
    EXPECT_FALSE(lock.lock());
    const std::uint32_t waited = getMilliseconds() - start;
    EXPECT_GE(waited, 4900u);
    EXPECT_LT(waited, 30000u);

    LockHolder_c scoped(&lock, LockHolder_c::Wait::None);
    EXPECT_FALSE(scoped.isHeld());
}

TEST(Lock, HolderReleasesOnlyWhatItTook)
{
    Lock_c lock;
    {
        LockHolder_c scoped(&lock);
        EXPECT_TRUE(scoped.isHeld());
    }
    // A null lock yields a holder that holds nothing.
    LockHolder_c none(nullptr);
    EXPECT_FALSE(none.isHeld());
    bool otherGot = false;
    std::thread([&] {
        otherGot = lock.tryLock();
        if (otherGot)
            lock.unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

} // namespace
