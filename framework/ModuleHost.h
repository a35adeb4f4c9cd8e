// What a module needs of the plug-in that owns it. The plug-in core
// implements it; tests use a fake, so a module can be built and played
// without a host.
#pragma once

class Part_c;

class ModuleHost_i {
public:
    virtual ~ModuleHost_i() = default;

    // Connects a module's outputs for an instance through the patch bay; a
    // module asks for it at its first note-on when its outputs are unconnected.
    virtual void routeEvent(Part_c* part, int instance) = 0;
    // A module parameter changed (code 1 from the module base): the host lets
    // the other module objects of the same module-table row update.
    virtual void notifyParaChange(int code, int set, Part_c* part, int para) = 0;
    // Redraws the host parameters bound to a module parameter.
    virtual void redrawModulePara(Part_c* part, int set, int para) = 0;

    // Host tempo in beats per minute; 120 until the host reports one.
    virtual double getTempo() const = 0;
    // Factor on every pitch range (bend, glide); 1 by default.
    virtual float getGlobalPitchFactor() const = 0;
};
