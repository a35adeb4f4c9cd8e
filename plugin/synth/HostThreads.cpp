#include "plugin/synth/HostThreads.h"

namespace hostthread {

namespace {
enum Role : unsigned { kAudio = 1, kUserInterface = 2 };
thread_local unsigned tRoles = 0;
thread_local const void* tRendering = nullptr;
} // namespace

void markAudio()
{
    tRoles |= kAudio;
}

void markUserInterface()
{
    tRoles |= kUserInterface;
}

bool isUserInterface()
{
    return (tRoles & kUserInterface) != 0;
}

RenderScope::RenderScope(const void* instance) : outer(tRendering)
{
    markAudio();
    tRendering = instance;
}

RenderScope::~RenderScope()
{
    tRendering = outer;
}

bool isRendering(const void* instance)
{
    return instance != nullptr && tRendering == instance;
}

} // namespace hostthread
