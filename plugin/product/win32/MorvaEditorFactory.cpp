// The Windows builds: the product has its editor.
#include "plugin/product/MorvaEditorFactory.h"

#include <new>

#include "editor/MorvaEditor.h"

const bool kMorvaHasEditor = true;

bool createMorvaEditor(Morva_c& product)
{
    return new (std::nothrow) MorvaEditor_c(&product) != nullptr;
}
