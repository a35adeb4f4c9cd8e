#include "foundation/CurrentThread.h"

std::uintptr_t currentThreadId()
{
    // Each live thread has its own copy, at an address no other live thread's has.
    static thread_local const char marker = 0;
    return reinterpret_cast<std::uintptr_t>(&marker);
}
