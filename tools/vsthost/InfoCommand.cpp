// vsthost info: what a host learns about a plug-in before it plays it.
#include <cstdio>
#include <string>

#include "Commands.h"
#include "HostCallback.h"
#include "PluginInstance.h"

using namespace vst;

namespace {

// Capabilities asked of the plug-in, printed in this order with the plug-in's raw answer.
constexpr const char* kCanDoQueries[] = {
    "receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent",
    "midiProgramNames", "receiveVstTimeInfo",  "offline",       "bypass",
};

struct FlagName {
    VstInt32 flag;
    const char* name;
};

// Only bits in this table get a name; any other bit shows only in the hex value printed beside the
// names.
constexpr FlagName kFlagNames[] = {
    {effFlagsHasEditor, "hasEditor"},
    {effFlagsHasClip, "hasClip"},
    {effFlagsHasVu, "hasVu"},
    {effFlagsCanMono, "canMono"},
    {effFlagsCanReplacing, "canReplacing"},
    {effFlagsProgramChunks, "programChunks"},
    {effFlagsIsSynth, "isSynth"},
    {effFlagsNoSoundInStop, "noSoundInStop"},
    {effFlagsExtIsAsync, "extIsAsync"},
    {effFlagsExtHasBuffer, "extHasBuffer"},
    {effFlagsCanDoubleReplacing, "canDoubleReplacing"},
};

// Reads the value most significant byte first, so the first character is the top byte; bytes
// outside printable ASCII print as '?', which keeps the text four characters wide.
std::string fourCharText(VstInt32 id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFFu);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// Names are joined by single spaces in table order; flags with no known bit give an empty string.
std::string flagNames(VstInt32 flags)
{
    std::string names;
    for (const FlagName& f : kFlagNames) {
        if (flags & f.flag)
            names += (names.empty() ? "" : " ") + std::string(f.name);
    }
    return names;
}

// Reads only fields of the effect record, with no dispatch, so it runs before effOpen and shows
// the record as created.
void printRecord(const AEffect& e)
{
    std::printf("magic: %s\n", fourCharText(e.magic).c_str());
    std::printf("uniqueID: %s (0x%08X)\n", fourCharText(e.uniqueID).c_str(), static_cast<unsigned>(e.uniqueID));
    std::printf("version: %d\n", e.version);
    std::printf("numPrograms: %d\n", e.numPrograms);
    std::printf("numParams: %d\n", e.numParams);
    std::printf("numInputs: %d\n", e.numInputs);
    std::printf("numOutputs: %d\n", e.numOutputs);
    std::printf("flags: 0x%X (%s)\n", static_cast<unsigned>(e.flags), flagNames(e.flags).c_str());
    std::printf("initialDelay: %d\n", e.initialDelay);
    std::printf("ioRatio: %.6f\n", static_cast<double>(e.ioRatio));
}

void printStrings(PluginInstance& plugin)
{
    std::printf("effectName: \"%s\"\n", plugin.text(effGetEffectName).c_str());
    std::printf("vendor: \"%s\"\n", plugin.text(effGetVendorString).c_str());
    std::printf("product: \"%s\"\n", plugin.text(effGetProductString).c_str());
    std::printf("vendorVersion: %d\n", static_cast<int>(plugin.dispatch(effGetVendorVersion)));
    std::printf("vstVersion: %d\n", static_cast<int>(plugin.dispatch(effGetVstVersion)));
    std::printf("plugCategory: %d\n", static_cast<int>(plugin.dispatch(effGetPlugCategory)));
    for (const char* query : kCanDoQueries)
        std::printf("canDo %s: %d\n", query, plugin.canDo(query));
}

void printParameters(PluginInstance& plugin)
{
    for (VstInt32 i = 0; i < plugin.effect->numParams; ++i) {
        // The raw float straight from the effect's getParameter, printed beside the plug-in's own
        // display and label strings for that parameter.
        const float value = plugin.effect->getParameter(plugin.effect, i);
        std::printf("param %d: \"%s\" = %.6f \"%s\" \"%s\"\n", i, plugin.text(effGetParamName, i).c_str(),
                    static_cast<double>(value), plugin.text(effGetParamDisplay, i).c_str(),
                    plugin.text(effGetParamLabel, i).c_str());
    }
}

void printPrograms(PluginInstance& plugin)
{
    for (VstInt32 i = 0; i < plugin.effect->numPrograms; ++i)
        std::printf("program %d: \"%s\"\n", i, plugin.text(effGetProgramNameIndexed, i, -1).c_str());
}

} // namespace

// Returns 1 when the library does not load or the entry creates no effect, else 0. The order
// matters: the record is printed as created, then effOpen runs, then the queries that need an open
// plug-in, and close comes last.
int runInfo(const Arguments& args)
{
    PluginLibrary library;
    if (!loadPluginLibrary(args, library))
        return 1;
    AEffect* effect = PluginInstance::create(library.preferredEntry());
    if (effect == nullptr) {
        std::printf("plugin: refused to start\n");
        return 1;
    }
    // Reports which of the two entry names the library exports, whichever one was used to create
    // the effect.
    std::printf("entries: VSTPluginMain=%s main=%s\n", library.entry("VSTPluginMain") ? "yes" : "no",
                library.entry("main") ? "yes" : "no");
    PluginInstance plugin(effect);
    printRecord(*effect);
    plugin.dispatch(effOpen);
    printStrings(plugin);
    printParameters(plugin);
    printPrograms(plugin);
    plugin.close();
    return 0;
}
