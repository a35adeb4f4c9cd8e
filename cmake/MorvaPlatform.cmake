# Target facts shared by every layer: which platform seam to compile, the
# flavour name that tags tests, compiler warnings, sanitizers and the
# third-party libraries of the Windows builds.

# ON (or address): AddressSanitizer and UndefinedBehaviorSanitizer;
# thread: ThreadSanitizer, for the tests that run several threads.
set(MORVA_SANITIZE OFF CACHE STRING "Sanitizers: OFF, ON (address and undefined behaviour) or thread")
set_property(CACHE MORVA_SANITIZE PROPERTY STRINGS OFF ON address thread)
if(MORVA_SANITIZE STREQUAL "thread")
    set(MORVA_TSAN ON)
elseif(MORVA_SANITIZE)
    set(MORVA_ASAN ON)
endif()
option(MORVA_FUZZ "Build the libFuzzer targets (clang)" OFF)
option(MORVA_BUILD_TESTS "Build the test suites" ON)
set(MORVA_DEPS_DIR "${CMAKE_SOURCE_DIR}/build/deps" CACHE PATH "Cross-built third-party libraries")

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(MORVA_WINDOWS ON)
    set(MORVA_PLATFORM win32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(MORVA_FLAVOUR win64)
        set(MORVA_WINE_LABEL wine64)
        set(MORVA_PLUGIN_NAME Morva64)
    else()
        set(MORVA_FLAVOUR win32)
        set(MORVA_WINE_LABEL wine32)
        set(MORVA_PLUGIN_NAME Morva32)
    endif()
else()
    set(MORVA_WINDOWS OFF)
    set(MORVA_PLATFORM posix)
    set(MORVA_PLUGIN_NAME Morva)
    if(MORVA_FUZZ)
        set(MORVA_FLAVOUR fuzz)
    elseif(MORVA_TSAN)
        set(MORVA_FLAVOUR tsan)
    elseif(MORVA_ASAN)
        set(MORVA_FLAVOUR asan)
    else()
        set(MORVA_FLAVOUR native)
    endif()
endif()

if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# No multiply-add fused behind our back: a fused a * b + c rounds once, so the
# output would change with the compiler and the target (GCC fuses by default
# for x86-64-v3 and in GNU modes). Every tree and target, C and C++.
add_compile_options(-ffp-contract=off)
if(MORVA_FUZZ)
    # Undefined behaviour stops the run like a crash, so that it is a finding.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(MORVA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(MORVA_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Link-time optimisation of the plug-in library (.so and both DLLs). Every
# object also carries its ordinary code (fat LTO objects), so the tests,
# tools and benchmarks link the layer libraries as before, without LTO;
# only the plug-in library's link optimises across them. Off in the
# sanitizer and fuzz trees.
option(MORVA_LTO "Link-time optimisation for the plug-in library" ON)
if(MORVA_LTO AND NOT MORVA_SANITIZE AND NOT MORVA_FUZZ)
    add_compile_options(-flto=auto -ffat-lto-objects)
    # GCC optimises at link time whenever the objects carry LTO code, unless
    # told not to (and -fno-lto anywhere on a link line wins over -flto):
    # every target but those marked MORVA_LTO_LINK links without it.
    add_link_options($<IF:$<BOOL:$<TARGET_PROPERTY:MORVA_LTO_LINK>>,-flto=auto,-fno-lto>)
    # Archives index the LTO objects through the compiler's plug-in.
    set(CMAKE_AR "${CMAKE_CXX_COMPILER_AR}")
    set(CMAKE_RANLIB "${CMAKE_CXX_COMPILER_RANLIB}")
endif()

if(MORVA_WINDOWS)
    # Executables and the DLLs import only system DLLs.
    add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
    add_link_options(-static -static-libgcc -static-libstdc++)
    set(MORVA_TRIPLET_DIR "${MORVA_DEPS_DIR}/${MORVA_TRIPLET}")
    list(APPEND CMAKE_FIND_ROOT_PATH "${MORVA_TRIPLET_DIR}")
endif()

# libpng and zlib: Debian's packages natively, the cross-built static libraries
# for mingw. Only the Windows GUI layer links them.
if(MORVA_WINDOWS)
    add_library(morva_png STATIC IMPORTED GLOBAL)
    set_target_properties(morva_png PROPERTIES
        IMPORTED_LOCATION "${MORVA_TRIPLET_DIR}/lib/libpng16.a"
        INTERFACE_INCLUDE_DIRECTORIES "${MORVA_TRIPLET_DIR}/include"
        INTERFACE_LINK_LIBRARIES "/usr/${MORVA_TRIPLET}/lib/libz.a")
endif()
