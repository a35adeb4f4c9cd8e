/*
 * Builds the fuzz modules once: binds the instrument globals and tuning to the fake host, defines
 * every module's parameters, and lets pick choose a set by n modulo 4.
 */
#include "FuzzModules.h"

FuzzModules::FuzzModules()
{
    ins.bind(&host, nullptr);
    tun.bind(&host, nullptr);
    sys.defineGlobalParas(sysSet);
    ins.defineParas(insSet, 2);
    tun.defineGlobalParas(tunSet);
    ecs.defineGlobalParas(ecsSet);
}

ParaSet_c& FuzzModules::pick(std::uint8_t n) const
{
    ParaSet_c* const sets[] = {sysSet, insSet, tunSet, ecsSet};
    return *sets[n % 4];
}

FuzzModules& fuzzModules()
{
    static FuzzModules* modules = new FuzzModules();
    return *modules;
}
