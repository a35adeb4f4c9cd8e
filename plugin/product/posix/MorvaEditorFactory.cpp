// The native build: the plug-in has no editor.
#include "plugin/product/MorvaEditorFactory.h"

const bool kMorvaHasEditor = false;

bool createMorvaEditor(Morva_c& /*product*/)
{
    return false;
}
