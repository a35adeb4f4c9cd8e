// The library's attach hook: it only remembers the module handle, which
// resources and the module path are read from.
#include <windows.h>

#include "foundation/ModuleHandle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH)
        setModuleHandle(instance);
    return TRUE;
}
