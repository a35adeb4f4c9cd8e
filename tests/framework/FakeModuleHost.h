// A ModuleHost_i for tests: records what modules ask of the plug-in and, like
// the plug-in core, lets a changed module update itself.
#pragma once

#include <vector>

#include "framework/ModuleHost.h"
#include "framework/Part.h"

class FakeModuleHost : public ModuleHost_i {
public:
    struct Call {
        Part_c* part;
        int set;
        int para;
    };

    void routeEvent(Part_c* part, int instance) override { routed.push_back({part, instance, -1}); }
    void notifyParaChange(int code, int set, Part_c* part, int para) override
    {
        notified.push_back({part, set, para});
        if (updateOnNotify && part != nullptr)
            part->update(code, set, para);
    }
    void redrawModulePara(Part_c* part, int set, int para) override { redrawn.push_back({part, set, para}); }
    double getTempo() const override { return tempo; }

    std::vector<Call> routed; // para unused; set holds the instance
    std::vector<Call> notified;
    std::vector<Call> redrawn;
    bool updateOnNotify = true;
    double tempo = 120.0;
};
