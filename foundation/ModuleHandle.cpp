#include "foundation/ModuleHandle.h"

#include <atomic>

namespace {
std::atomic<void*> sModuleHandle{nullptr};
}

void setModuleHandle(void* handle)
{
    sModuleHandle.store(handle);
}

void* getModuleHandle()
{
    return sModuleHandle.load();
}
