// The framework modules that the settings, module-file and tuning fuzz
// targets read into, and the seed generator writes from: the system
// settings, the per-instrument globals of two instruments, the tuning and
// the controller assignments, with a host of two instruments and a module
// manager. One set per process, made on first use.
#pragma once

#include <cstdint>

#include "framework/ECS2.h"
#include "framework/FakeModuleHost.h"
#include "framework/ModuleManager.h"
#include "framework/NoteFreqTable.h"
#include "framework/SynGloIns.h"
#include "framework/SysGlo.h"

struct FuzzModules {
    class Host : public FakeModuleHost {
    public:
        bool hasInstrument(int instrument) const override { return instrument >= 0 && instrument < 2; }
    };

    FuzzModules();
    // The settings module n % 4: system, instrument globals, tuning, controllers.
    ParaSet_c& pick(std::uint8_t n) const;

    Host host;
    ParaSet_c* sysSet = nullptr;
    ParaSet_c* insSet = nullptr;
    ParaSet_c* tunSet = nullptr;
    ParaSet_c* ecsSet = nullptr;
    SysGlo_c sys{"MorvaFuzz", false};
    SynGloIns_c ins{2, 2, 1, 16};
    NoteFreqTable_c tun;
    ECS2_c ecs{&host, "MorvaFuzz"};
    ModuleManager_c manager{&host, nullptr};
};

FuzzModules& fuzzModules();
