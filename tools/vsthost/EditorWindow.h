// The platform side of `vsthost editor`: a window for the plug-in's editor,
// scripted mouse input, idle calls and a screenshot.
#pragma once

#include <string>
#include <vector>

class PluginInstance;

struct MouseAction {
    enum Kind { kLeftDown, kLeftUp, kRightDown, kRightUp, kMove, kWheel };
    Kind kind;
    int x; // client coordinates of the editor window
    int y;
    int wheelDelta; // kWheel: 120 per notch
};

struct EditorRunOptions {
    double seconds = 0.5;                    // pumping messages and idle calls, in total
    std::vector<MouseAction> mouse;          // posted in order after the editor opened
    std::vector<std::pair<int, int>> probes; // pixels to print after the run
    std::string screenshot;                  // PNG file to write, or empty
};

// False when this build has no editor windows.
bool editorWindowsAvailable();
// Opens the editor in a window, runs the script and closes it again, printing
// what happened. False when the editor could not be shown.
bool runEditorWindow(PluginInstance& plugin, const EditorRunOptions& options);
