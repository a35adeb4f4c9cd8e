// The handle of the library this code was loaded from (the plug-in DLL, or
// the executable when linked statically); resources and the module path are
// found through it. Null until the attach hook stores it.
#pragma once

void setModuleHandle(void* handle);
void* getModuleHandle();
