#include "foundation/CurrentThread.h"

#include <pthread.h>

#if !(defined(__x86_64__) && defined(__linux__))
std::uintptr_t currentThreadId()
{
    // The thread's own control block: no two live threads share it, and
    // asking costs no thread-local lookup (which a shared library would pay).
    return static_cast<std::uintptr_t>(pthread_self());
}
#endif
