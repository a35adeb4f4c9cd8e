// Which thread is running: a number that tells the calling thread apart from
// every other thread alive, for code that must act on its own thread only.
// (The C++ library's thread ids are not used: in the Windows DLLs, asking
// for one on a host's thread leaves two system handles behind at unload.)
#pragma once

#include <cstdint>

#if defined(__x86_64__) && defined(__linux__)
// The thread pointer, read in one instruction: the thread's own control block
// (what pthread_self gives there), asked for on the audio thread every piece.
inline std::uintptr_t currentThreadId()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
}
#else
std::uintptr_t currentThreadId();
#endif
