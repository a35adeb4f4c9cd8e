/*
 * Editor windows are not offered here: both functions always return false.
 */
#include "EditorWindow.h"

bool editorWindowsAvailable()
{
    return false;
}

bool runEditorWindow(PluginInstance&, const EditorRunOptions&)
{
    return false;
}
