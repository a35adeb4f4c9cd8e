/*
 * Takes the lock with a timed wait or a single try, and releases it only if it was taken.
 */
#include "foundation/Lock.h"

LockHolder_c::LockHolder_c(Lock_c* lock, Wait wait)
{
    if (lock && (wait == Wait::Timed ? lock->lock() : lock->tryLock()))
        held = lock;
}

LockHolder_c::~LockHolder_c()
{
    if (held)
        held->unlock();
}
