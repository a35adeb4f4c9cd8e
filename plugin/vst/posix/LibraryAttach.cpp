// The shared library's load hook: it remembers an address inside this
// library, which is how the POSIX layer finds the library's folder.
#include "foundation/ModuleHandle.h"

namespace {

__attribute__((constructor)) void rememberLibrary()
{
    setModuleHandle(reinterpret_cast<void*>(&rememberLibrary));
}

} // namespace
