// vsthost editor: opens the plug-in's editor the way a host does
// (effEditGetRect, a window of that size, effEditOpen, idle calls,
// effEditClose), optionally drives it with mouse messages, and saves a
// screenshot.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Commands.h"
#include "EditorWindow.h"
#include "HostCallback.h"
#include "PluginInstance.h"

using namespace vst;

namespace {

// Pairs a word of the mouse script with the action kind it posts.
struct MouseName {
    const char* name;
    MouseAction::Kind kind;
};

constexpr MouseName kMouseNames[] = {
    {"ldown", MouseAction::kLeftDown}, {"lup", MouseAction::kLeftUp}, {"rdown", MouseAction::kRightDown},
    {"rup", MouseAction::kRightUp},    {"move", MouseAction::kMove},  {"wheel", MouseAction::kWheel},
};
// Checks that the table still has six entries, one per MouseAction::Kind.
static_assert(sizeof(kMouseNames) / sizeof(kMouseNames[0]) == 6);

// Empty pieces are dropped, so "a,,b" gives two parts and a trailing separator is harmless.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// "kind:x:y[:delta],..."; false with a message on a bad entry.
bool parseMouse(const std::string& script, std::vector<MouseAction>& actions)
{
    // "wheel:10:20:-120" becomes a wheel action at (10, 20) with delta -120. "ldown:5:5" needs
    // exactly three fields. atoi is unchecked, so non-numeric coordinates become 0. An empty
    // script adds nothing and succeeds.
    for (const std::string& entry : split(script, ',')) {
        const std::vector<std::string> fields = split(entry, ':');
        const MouseName* found = nullptr;
        for (const MouseName& m : kMouseNames)
            if (!fields.empty() && fields[0] == m.name)
                found = &m;
        // wanted is worked out even when no name matched; !found is then reported by the same
        // message.
        const std::size_t wanted = found && found->kind == MouseAction::kWheel ? 4 : 3;
        if (!found || fields.size() != wanted) {
            std::fprintf(stderr, "vsthost: bad mouse action \"%s\" (kind:x:y, wheel:x:y:delta)\n", entry.c_str());
            return false;
        }
        // wheelDelta stays 0 for every kind except kWheel.
        MouseAction action{found->kind, std::atoi(fields[1].c_str()), std::atoi(fields[2].c_str()), 0};
        if (wanted == 4)
            action.wheelDelta = std::atoi(fields[3].c_str());
        actions.push_back(action);
    }
    return true;
}

// Each entry must be exactly "x:y", for example "30:40". An empty list leaves probes empty and
// returns true.
bool parseProbes(const std::string& list, std::vector<std::pair<int, int>>& probes)
{
    for (const std::string& entry : split(list, ',')) {
        const std::vector<std::string> fields = split(entry, ':');
        if (fields.size() != 2) {
            std::fprintf(stderr, "vsthost: bad probe \"%s\" (x:y)\n", entry.c_str());
            return false;
        }
        probes.emplace_back(std::atoi(fields[0].c_str()), std::atoi(fields[1].c_str()));
    }
    return true;
}

} // namespace

// The script and probes are parsed before the library is loaded, so a bad script exits with 2
// without loading anything. Runtime failures exit with 1.
int runEditor(const Arguments& args)
{
    if (!editorWindowsAvailable()) {
        std::printf("editor: none in this build\n");
        return 1;
    }
    EditorRunOptions options;
    options.seconds = args.number("seconds", options.seconds);
    options.screenshot = args.option("out");
    if (!parseMouse(args.option("mouse"), options.mouse) || !parseProbes(args.option("probe"), options.probes))
        return 2;

    PluginLibrary library;
    if (!loadPluginLibrary(args, library))
        return 1;
    PluginInstance plugin(PluginInstance::create(library.preferredEntry()));
    if (plugin.effect == nullptr) {
        std::printf("plugin: refused to start\n");
        return 1;
    }
    // The instance is started before the editor flag is checked. A plug-in without an editor
    // returns before close() is reached.
    plugin.start(44100.0, 512);
    if ((plugin.effect->flags & effFlagsHasEditor) == 0) {
        std::printf("editor: the plug-in has none\n");
        return 1;
    }
    const bool shown = runEditorWindow(plugin, options);
    // Reports how many edit-related callbacks the host received while the editor ran.
    std::printf("host edit calls: %d\n", HostCallback::instance().editCalls.load());
    plugin.close();
    return shown ? 0 : 1;
}
