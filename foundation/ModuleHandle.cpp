#include "foundation/ModuleHandle.h"

#include "foundation/ProcessObjects.h"

#include <atomic>

namespace {
std::atomic<void*> sModuleHandle{nullptr};
}

void setModuleHandle(void* handle)
{
    sModuleHandle.store(handle);
    // Every plug-in library sets its handle when it loads: from then on its
    // process-wide objects exist, whatever else it links.
    buildProcessObjects();
}

void* getModuleHandle()
{
    return sModuleHandle.load();
}
