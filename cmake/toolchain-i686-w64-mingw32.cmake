# Cross build for 32-bit Windows; SSE2 math so that both builds sound the same.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MORVA_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${MORVA_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVA_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${MORVA_TRIPLET}-windres)
# The C runtime's malloc aligns to 8 bytes here while the compiler assumes 16:
# -faligned-new=8 sends every type aligned to 16 through aligned new.
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign -faligned-new=8")
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MORVA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
