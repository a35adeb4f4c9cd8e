// Which thread is running: a number that tells the calling thread apart from
// every other thread alive, for code that must act on its own thread only.
// (The C++ library's thread ids are not used: in the Windows DLLs, asking
// for one on a host's thread leaves two system handles behind at unload.)
#pragma once

#include <cstdint>

std::uintptr_t currentThreadId();
