/*
 * Implements the recursive user-interface lock: a thread whose id is already in owner only deepens
 * depth, while any other thread first takes the system mutex and then records itself as owner.
 */
#include "plugin/synth/UserInterfaceLock.h"

#include "foundation/CurrentThread.h"

bool UserInterfaceLock::enterAgain()
{
    // A relaxed load is enough here, because only this thread ever stores its own id and a thread
    // always sees its own stores.
    if (owner.load(std::memory_order_relaxed) != currentThreadId())
        return false;
    ++depth;
    return true;
}

void UserInterfaceLock::lock()
{
    if (enterAgain())
        return;
    // A lock the system could not make keeps nothing apart, and waits for nothing.
    while (mutex.isValid() && !mutex.lock()) {
    }
    owner.store(currentThreadId(), std::memory_order_relaxed);
    depth = 1;
}

bool UserInterfaceLock::try_lock()
{
    if (enterAgain())
        return true;
    if (mutex.isValid() && !mutex.tryLock())
        return false;
    owner.store(currentThreadId(), std::memory_order_relaxed);
    depth = 1;
    return true;
}

void UserInterfaceLock::unlock()
{
    if (--depth > 0)
        return;
    owner.store(0, std::memory_order_relaxed);
    mutex.unlock();
}
