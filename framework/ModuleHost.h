// What a module needs of the plug-in that owns it. The plug-in core
// implements it; tests use a fake, so a module can be built and played
// without a host.
#pragma once

#include <string>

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

    // Services of the settings, undo and module-file code. The defaults do
    // nothing and answer neutrally, so a host without them still works.

    // Sets host parameter hostIndex (binding + instrument x stride) to a
    // normalised value, recording it for undo when withUndo is set.
    static constexpr bool kWithUndo = true;
    static constexpr bool kWithoutUndo = false;
    virtual void applyPara(int /*hostIndex*/, float /*value*/, bool /*withUndo*/) {}
    // Sets host parameter hostIndex from text, recording it for undo.
    virtual void setParaText(int /*hostIndex*/, const std::string& /*text*/) {}
    // Whether an instrument with this index exists.
    virtual bool hasInstrument(int /*instrument*/) const { return false; }
    // Takes an instrument out of MIDI processing (false) or back in (true).
    virtual void setInstrumentActive(int /*instrument*/, bool /*on*/) {}
    virtual void stopInstrumentVoices(int /*instrument*/) {}
    // Re-applies the fixed values of a program slot after its data changed.
    virtual void initPrgSound(int /*slot*/) {}
    // From begin to end the audio thread stays out of the engine while a
    // module's data change (a module file, a paste, a reset); calls pair up.
    // False when the engine could not be taken over: the change is not made.
    virtual bool beginModuleChange() { return true; }
    virtual void endModuleChange() {}
    virtual void redrawAll() {}
    // Makes sure the registry names a folder for a module's files.
    virtual void initModuleFolder(const std::string& /*moduleName*/) {}
    // The product name; the registry value names of the settings start with it.
    virtual std::string getProductString() const { return std::string(); }
    // Runs a module-file command (load, save, copy, paste, reset) for a module.
    virtual void moduleFileDialog(Part_c* /*module*/, int /*set*/, int /*command*/, const std::string& /*name*/) {}
};
