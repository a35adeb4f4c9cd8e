// The product's editor, made by the product's constructor: the Windows
// builds make MorvaEditor_c (win32/MorvaEditorFactory.cpp); the other
// builds have no editor (posix/MorvaEditorFactory.cpp).
#pragma once

class Morva_c;

// True in the builds whose plug-in has an editor.
extern const bool kMorvaHasEditor;

// Makes the product's editor, which registers itself as the effect's editor
// (the effect owns it from then on); false when there is none.
bool createMorvaEditor(Morva_c& product);
