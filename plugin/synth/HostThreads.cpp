/*
 * A thread-local flag, set once by a user-interface thread and false on every other thread.
 */
#include "plugin/synth/HostThreads.h"

namespace hostthread {

namespace {
thread_local bool tUserInterface = false;
} // namespace

void markUserInterface()
{
    tUserInterface = true;
}

bool isUserInterface()
{
    return tUserInterface;
}

} // namespace hostthread
