// Synth's editor hooks: each goes to the editor registered through
// setEditorLink, and does nothing (or answers the no-editor default) while
// none is.
#include "plugin/synth/Synth.h"

void Synth::setEditorLink(SynthEditorLink_i* link)
{
    // Passing null unregisters the editor, and every hook then does nothing.
    editorLink.set(link);
}

SynthEditorLink_i* Synth::getEditorLink() const
{
    return editorLink.get();
}

void Synth::applyEditorResolution(int resolution)
{
    // Each hook loads the link once into a local, so the pointer it tests is the one it calls,
    // even if another thread changes the registration.
    if (SynthEditorLink_i* link = editorLink.get())
        link->requestZoom(resolution);
}

void Synth::flipEditorFrame()
{
    if (SynthEditorLink_i* link = editorLink.get())
        link->requestFlip();
}

void Synth::markEditorDirty(int slot, int flag)
{
    // Any non-zero flag asks for the redraw at once.
    if (SynthEditorLink_i* link = editorLink.get())
        link->requestRedraw(slot, flag != 0);
}

void Synth::markEditorAllDirty()
{
    if (SynthEditorLink_i* link = editorLink.get())
        link->requestRedrawAll();
}

void Synth::showEditorNote(const NoteC_c& note, bool down)
{
    if (SynthEditorLink_i* link = editorLink.get())
        link->noteShown(note, down);
}

void Synth::editorEndTracking()
{
    if (SynthEditorLink_i* link = editorLink.get())
        link->requestEndTracking();
}

int Synth::getEditorZoom() const
{
    const SynthEditorLink_i* link = editorLink.get();
    // -1 is the answer when no editor is registered.
    return link != nullptr ? link->currentZoom() : -1;
}

void Synth::refreshEditorPages()
{
    if (SynthEditorLink_i* link = editorLink.get())
        link->requestPages();
}

void* Synth::getDialogParentWindow()
{
    SynthEditorLink_i* link = editorLink.get();
    // Null without an editor, as with an editor that is closed.
    return link != nullptr ? link->parentWindow() : nullptr;
}
